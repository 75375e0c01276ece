// The dataset framework's message texts, in one place. Raise sites pass them
// to DatabaseError / DatabaseErrorFmt (or Format) unchanged.
#pragma once

#include <string_view>

namespace rtl::dbmsg {

using T = std::u16string_view;

inline constexpr T SFieldNotFound = u"Field '%s' not found";
inline constexpr T SProviderSQLNotSupported = u"SQL not supported: %s";
inline constexpr T SProviderExecuteNotSupported = u"Provider execution not supported";
inline constexpr T SIndexNotFound = u"Index '%s' not found";
inline constexpr T SNoIndexForFields = u"No index for fields '%s'";
inline constexpr T SParameterNotFound = u"Parameter '%s' not found";
inline constexpr T SListIndexError = u"List index out of bounds (%d)";
inline constexpr T SDuplicateName = u"Duplicate name '%s' in %s";
inline constexpr T SDuplicateFieldName = u"Duplicate field name '%s'";
inline constexpr T SFieldNameMissing = u"Field name missing";
inline constexpr T SUnknownFieldType = u"Field '%s' is of an unknown type";
inline constexpr T SFieldTypeMismatch = u"Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr T SFieldSizeMismatch = u"Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr T SInvalidCalcType = u"Field '%s' cannot be a calculated or lookup field";
inline constexpr T SLookupInfoError = u"Lookup information for field '%s' is incomplete";
inline constexpr T SDataSetMissing = u"Field '%s' has no dataset";
inline constexpr T SFieldAccessError = u"Cannot access field '%s' as type %s";
inline constexpr T SFieldReadOnly = u"Field '%s' cannot be modified";
inline constexpr T SFieldRequired = u"Field '%s' must have a value";
inline constexpr T SFieldIndexError = u"Field index out of range";
inline constexpr T SInvalidFieldSize = u"Invalid field size";
inline constexpr T SFieldRangeError = u"%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr T SInvalidIntegerValue = u"'%s' is not a valid integer value for field '%s'";
inline constexpr T SInvalidFloatValue = u"'%s' is not a valid floating point value for field '%s'";
inline constexpr T SInvalidBoolValue = u"'%s' is not a valid boolean value for field '%s'";
inline constexpr T SInvalidDateTimeValue = u"'%s' is not a valid date and time value for field '%s'";
inline constexpr T SNotEditing = u"Dataset not in edit or insert mode";
inline constexpr T SDataSetOpen = u"Cannot perform this operation on an open dataset";
inline constexpr T SDataSetClosed = u"Cannot perform this operation on a closed dataset";
inline constexpr T SDataSetEmpty = u"Cannot perform this operation on an empty dataset";
inline constexpr T SDataSetReadOnly = u"Cannot modify a read-only dataset";
inline constexpr T SRecordNotFound = u"Record not found";
inline constexpr T SCircularDataLink = u"Circular datalinks are not allowed";
inline constexpr T SDataSourceChange = u"DataSource cannot be changed";
inline constexpr T SNoTableName = u"Missing TableName property";
inline constexpr T SNoFieldIndexes = u"No index currently active";
inline constexpr T SIndexFieldMissing = u"Cannot access index field '%s'";

}  // namespace rtl::dbmsg
