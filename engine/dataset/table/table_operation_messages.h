// The texts the table component's definition changes and table files raise
// with and write into their logs. In the rebuild messages the first "%s" is
// the operation ("restructure" or "repair"), the second the table's name;
// a third, where there is one, the temporary table's name; the last one the
// failure's own message.
#pragma once

#include <string_view>

namespace adl::tblmsg {

using T = std::u16string_view;

inline constexpr T SDatabaseReadOnly = u"Error - database is in read only mode";
inline constexpr T SInvalidIndexName = u"Invalid index name '%s'";
inline constexpr T SCannotFindIndexField = u"Cannot find index field '%s'";
inline constexpr T SCannotFindForeignKey = u"Cannot find foreign key '%s'";
inline constexpr T SUnknownError = u"Unknown error";

inline constexpr T SRebuildStructure =
    u"Error - %s table '%s' failed. Cannot create structure for new table due to error: \r\n%s\r\n";
inline constexpr T SRebuildCreate =
    u"Error - %s table '%s' failed. Cannot create temporary table '%s' due to error: \r\n%s\r\n";
inline constexpr T SRebuildOpenNew =
    u"Error - %s table '%s' failed. Cannot open temporary table '%s' due to error: \r\n%s\r\n";
inline constexpr T SRebuildOpenSource =
    u"Error - %s table '%s' failed. Cannot open source table due to error: \r\n%s\r\n";
inline constexpr T SRebuildCopyLog = u"Error - %s table '%s' failed. Cannot copy data due to error: \r\n%s\r\n";
inline constexpr T SRebuildCopy =
    u"Error - %s table '%s' failed. Cannot copy records to temporary table due to error: \r\n%s\r\n";
inline constexpr T SRebuildCloseNew =
    u"Error - %s table '%s' failed. Cannot close temporary table due to error: \r\n%s\r\n";
inline constexpr T SRebuildForeignKeys =
    u"Error - %s table '%s' failed. Cannot recreate foreign keys referencing this table due to error: \r\n%s\r\n";
inline constexpr T SRebuildDelete = u"Error - %s table '%s' failed. Cannot delete table due to error: \r\n%s\r\n";
inline constexpr T SRebuildRename =
    u"Error - %s table '%s' failed. Cannot rename temporary table '%s' due to error: \r\n%s\r\n";
// Ours: a view has no table of its own to rebuild.
inline constexpr T SRebuildView = u"Error - %s table '%s' failed. '%s' is a view, not a table\r\n";
// Ours: a repair that lost records keeps the original beside the new table.
inline constexpr T SRebuildDamagedKept =
    u"Error - %s table '%s' failed. Not every record could be copied, the original table is kept as '%s'\r\n";

inline constexpr T SImportCreate = u"Error importing table. Cannot create table due to error: %s\r\n";
inline constexpr T SImportCopy = u"Error importing table. Cannot copy data due to error: %s\r\n";
inline constexpr T SExportCreate = u"Error exporting table. Cannot create table due to error: %s\r\n";
inline constexpr T SExportOpen = u"Error exporting table. Cannot open destination table due to error: %s\r\n";
inline constexpr T SExportCopy = u"Error exporting table. Cannot copy data due to error: %s\r\n";

}  // namespace adl::tblmsg
