// The texts the dataset component raises with.
#pragma once

#include <string_view>

namespace adl::dsmsg {

using T = std::u16string_view;

// Each text is a view of a string literal, which lives as long as the program, so it can be passed
// on without a copy. Those with %s or %d are templates: their values must match the placeholders
// in kind and order.
inline constexpr T SNilPointer = u"Nil pointer occured";
inline constexpr T SCannotOpenDatabase = u"Cannot open database '%s'";
inline constexpr T SErrorCreatingTableHandle = u"Error creating table handle";
inline constexpr T SCannotRetrieveRecord = u"Cannot retreive record";
inline constexpr T SInvalidRecNo = u"Invalid value = %d for SetRecNo";
inline constexpr T SCannotFindIndex = u"Cannot find index %s";
inline constexpr T SDataSetNotOpened = u"Dataset is not opened";
inline constexpr T SDataSetReadOnly = u"Dataset is in read only mode";
inline constexpr T SInvalidRecordSize = u"Invalid record size = 0";
inline constexpr T SNotEditing = u"Dataset not in edit or insert mode";
inline constexpr T SNotInsertOrEdit = u"Dataset is not in insert or edit mode";
inline constexpr T SFieldNotInIndex = u"Field %s is not in the current index";
// Both values are integers, so swapped arguments would still format but mislead; 7 then 5 reads
// "FieldNo = 7, FieldCount = 5".
inline constexpr T SInvalidFieldNo = u"Invalid field number - FieldNo = %d, FieldCount = %d";
inline constexpr T SNotTADLDataSet = u"The dataset object is not TADLdataset compatible";
inline constexpr T SNotWideMemoField = u"Field %s is not a wide memo field";
inline constexpr T SOpenDatabaseChange = u"Cannot perform this operation on an open database 1";
inline constexpr T SGotoCurrentNotOpened = u"Error in GoToCurrent - tables are not opened";
inline constexpr T SGotoCurrentDifferent = u"Error in GoToCurrent - tables are different";
// The closing colon and space let a detail text be appended directly.
inline constexpr T SEditingRecord = u"Error editing record: ";
inline constexpr T SInsertingRecord = u"Error inserting record: ";
inline constexpr T SUpdatingRecord = u"Error updating record: ";
inline constexpr T SDeletingRecord = u"Error deleting record: ";
inline constexpr T SUpdateInTemporaryMode = u"Cannot update record in temporary mode";
inline constexpr T SDeleteInTemporaryMode = u"Cannot delete record in temporary mode";
inline constexpr T SDeleteModifiedByOther = u"Error deleting record - record was modified by other process";
inline constexpr T SDeleteDeletedByOther = u"Error deleting record - record was deleted by other process";
inline constexpr T SInsertBlocked = u"Insert record is blocked by database event";
inline constexpr T SUpdateBlocked = u"Update record is blocked by database event";
inline constexpr T SDeleteBlocked = u"Delete record is blocked by database event";
inline constexpr T SUnknownTable = u"Unknown table";
inline constexpr T SNoSQLStatement = u"No SQL statement available";
inline constexpr T SOpenDataSetOperation = u"Cannot perform this operation on an open dataset";
inline constexpr T SExecuteSQLBlocked = u"Execute SQL script is blocked by database event";
inline constexpr T SCircularDataLinks = u"Circular datalinks are not allowed";
inline constexpr T SNoSQLProcessor = u"No SQL processor is registered";
// All three placeholders take strings, so the two flags must be turned into text first.
inline constexpr T SErrorAddingRecord = u"Error adding record, table name = %s, InMemory = %s, Temporary = %s";
// TranslateProviderSQL fills %s with the token's text; the back quotes around it belong to the
// message.
inline constexpr T SProviderBackQuoted = u"Provider SQL cannot contain the back-quoted text `%s`";
// Raised while the SQL is still being translated, before ExecSQL, so no command of the script has
// run.
inline constexpr T SProviderAssign = u"Provider SQL cannot contain the assignment :=";
// TranslateProviderSQL expects the closing @ exactly two tokens after the opening one. A name that
// the lexer splits into two tokens therefore raises this too, as does text that ends early.
inline constexpr T SProviderQuotedName = u"Provider SQL has a quoted name that is not closed by @";

}  // namespace adl::dsmsg
