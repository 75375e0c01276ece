// Which parts an SQL export script holds: of one table or view
// (TADLCursor::ExportTableToSQL) or of a whole database
// (TADLBaseSession::ExportDatabaseToSQL). Every part is off unless asked for,
// so a caller names only the parts it wants:
//   cursor.ExportTableToSQL({.ExportStructure = true, .ExportData = true});
#pragma once

namespace adl {

struct TADLTableExportOptions {
  bool ExportStructure = false;      // the CREATE statement; collects the foreign keys
  bool AddDropTableCommand = false;  // with ExportStructure: DROP TABLE / DROP VIEW first
  bool ExportIndexes = false;        // CREATE INDEX per index (tables only)
  bool AddDropIndexCommand = false;  // with ExportIndexes: DROP INDEX before each
  bool ExportData = false;           // an INSERT per record (tables only)
  bool ExportBLOBFields = false;     // BLOB fields in the INSERTs
  bool UseBracketsForNames = false;  // names written in "[" and "]"
  bool ExportForeignKeys = false;    // the collected foreign keys at the end
};

struct TADLDatabaseExportOptions {
  TADLTableExportOptions Tables;  // for every table and view
  bool ExportStoredFunctions = false;  // the stored functions' script last
  bool ExportViews = false;            // views too
};

}  // namespace adl
