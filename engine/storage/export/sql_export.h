// SQL scripts that re-create a table, a view or a whole database in the
// engine's own dialect: DROP, CREATE TABLE / VIEW / INDEX statements, one
// INSERT per record, the foreign keys as ALTER TABLE statements gathered at
// the end, and the stored functions' script. The local cursor's and local
// session's ExportTableToSQL / ExportDatabaseToSQL are these routines.
//
// The script is meant to be run again: every name between brackets has
// its "]" doubled and every quoted text its "'" doubled, so a name or
// comment read from a file stays one token; numbers are written with "."
// whatever the user's locale (nothing process-wide is switched); dates go
// out as TODATE(...), BLOBs as TOBLOB(...,MIME64), memory tables as
// "MEMORY <name>". Lines end in CR LF.
#pragma once

#include <string>

#include "engine/core/cursor/sql_export_options.h"

namespace adl {

class TADLCursor;
class TADLBaseSession;

// The script of the cursor's table (open) or view (a view's result
// cursor). With ExportData the cursor is walked from the start; its
// position, current record buffer and BLOB streams are given back as they
// were (open BLOB streams are closed unwritten first).
std::u16string ExportTableToSQL(TADLCursor& cursor, const TADLTableExportOptions& options);

// The script of every table of the session's database (and its views and
// stored functions when asked), in the order GetTablesList gives them;
// the foreign keys of all tables follow the tables. A view's query runs
// only when views are exported. Raises what opening a cursor raises.
std::u16string ExportDatabaseToSQL(TADLBaseSession& session, const TADLDatabaseExportOptions& options);

}  // namespace adl
