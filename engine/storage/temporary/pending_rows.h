// TADLPendingRows: the rows of a temporary table that are still to come. A
// query result that streams is such a table: it holds the rows read so far,
// and its producer appends more when a read in record order passes the last
// one, and all of them before anything that needs the whole table (a count,
// a record number, a search, an index or a restricted view, a save) or when
// another cursor than the last one closes it.
//
// A result that is not live must not show a change made after it was
// opened: its producer keeps its sources read-locked until the last row is
// in, so other threads and processes cannot change them meanwhile; and
// before this thread write-locks or changes a table that is not temporary,
// or rolls a transaction back, every pending result of the thread is
// completed (CompletePendingRowsOfThread), so its own writes do not wait on
// that lock. The table owns its producer; dropping it
// (the last cursor closing, the table emptied or deleted) ends the result
// where it stands. Used by the thread whose temporary database holds the
// table.
#pragma once

#include <cstdint>

namespace adl {

class TADLPendingRows {
public:
  virtual ~TADLPendingRows() = default;
  // Appends up to count more rows to the table; false once the last row
  // has come (the producer is then dropped).
  virtual bool AppendRows(int64_t count) = 0;
};

// Completes every temporary table of the calling thread whose rows are
// still to come. A failure ends that result where it stands and is
// raised after the others are complete.
void CompletePendingRowsOfThread();

}  // namespace adl
