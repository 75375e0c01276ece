// CheckIntegrity: the consistency check of a disk database file, for tests
// and reliability runs after their changes.
//
// Every page below TotalPageCount must have exactly one owner — the
// free-space map, a catalogue file (system directory, session slots, table
// list with its state pages, stored functions), or a table (its metadata,
// most-updated-data and lock files, its page-map pages, its row and value
// pages, its index pages) — or be free in the free-space map, never both;
// the free-space header's counts must agree with the map; each table's page
// map must count the rows its row pages hold and each index hold one entry
// per row; no table may carry the change-in-progress flag (a writer died
// in the middle of a change).
//
// The database must be opened exclusively (10828 otherwise), so that
// nothing changes under the check. The answer is one line per finding,
// empty for a sound file; damage that stops the check of a table is a
// finding too.
#pragma once

#include <string>
#include <vector>

namespace adl {

class TADLBaseSession;
class TADLDiskDatabaseData;

std::vector<std::u16string> CheckIntegrity(TADLDiskDatabaseData& database, TADLBaseSession& session);

}  // namespace adl
