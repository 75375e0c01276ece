// The engine's field types: the 26 storage types every value has, the 36
// declared types a field can have, and the SQL type catalogue that ties them
// to each other and to the dataset framework's TFieldType.
//
// Ordinals of both enumerations are stored (metadata, value streams), so the
// members keep their order. Every catalogue lookup scans the rows in order
// and takes the first match; the row order therefore decides the reverse
// mappings (bftVarchar is "STRING", ftWideString is aftWideChar). All
// routines are pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "rtl/db/field/field_type.h"

namespace adl {

enum TADLBaseFieldType : uint8_t {
  bftUnknown,
  bftChar,
  bftWideChar,
  bftVarchar,
  bftWideVarchar,
  bftSignedInt8,
  bftSignedInt16,
  bftSignedInt32,
  bftSignedInt64,
  bftUnsignedInt8,
  bftUnsignedInt16,
  bftUnsignedInt32,
  bftSingle,
  bftDouble,
  bftExtended,
  bftDate,
  bftTime,
  bftDateTime,
  bftBlob,
  bftClob,
  bftWideClob,
  bftLogical,
  bftCurrency,
  bftBytes,
  bftVarBytes,
  bftBFile
};

enum TADLAdvancedFieldType : uint8_t {
  aftUnknown,
  aftChar,
  aftString,
  aftWideChar,
  aftWideString,
  aftShortint,
  aftSmallint,
  aftInteger,
  aftLargeint,
  aftByte,
  aftWord,
  aftCardinal,
  aftAutoInc,
  aftAutoIncShortint,
  aftAutoIncSmallint,
  aftAutoIncInteger,
  aftAutoIncLargeint,
  aftAutoIncByte,
  aftAutoIncWord,
  aftAutoIncCardinal,
  aftSingle,
  aftDouble,
  aftExtended,
  aftBoolean,
  aftCurrency,
  aftDate,
  aftTime,
  aftDateTime,
  aftTimeStamp,
  aftBytes,
  aftVarBytes,
  aftBlob,
  aftGraphic,
  aftMemo,
  aftFormattedMemo,
  aftWideMemo
};

// One row of the SQL type catalogue.
struct TSQLFieldType {
  std::string_view SqlName;  // upper case
  TADLAdvancedFieldType AdvancedFieldType;
  TADLBaseFieldType BaseFieldType;
  rtl::TFieldType FieldType;
};

inline constexpr int SQLFieldTypeCount = 59;
extern const std::array<TSQLFieldType, SQLFieldTypeCount> SQLFieldTypes;
// Entry i is GetNameHashA of row i's name, upper-cased; built on first use.
const std::array<uint32_t, SQLFieldTypeCount>& SQLFieldTypeNameHashes();

// Catalogue mappings; the value when no row matches is given per routine.
TADLBaseFieldType AdvancedFieldTypeToBaseFieldType(TADLAdvancedFieldType t);  // bftUnknown
TADLAdvancedFieldType BaseFieldTypeToAdvancedFieldType(TADLBaseFieldType t);  // aftUnknown
TADLAdvancedFieldType FieldTypeToAdvancedFieldType(rtl::TFieldType t);        // raises 30289
rtl::TFieldType AdvancedFieldTypeToFieldType(TADLAdvancedFieldType t);        // ftUnknown
std::string_view AdvancedFieldTypeToSQLName(TADLAdvancedFieldType t);         // "Unknown"
std::string_view BaseFieldTypeToSQLName(TADLBaseFieldType t);                 // "Unknown"
// Whether some row of the catalogue pairs these two types.
bool IsCataloguedFieldTypePair(TADLBaseFieldType base, TADLAdvancedFieldType advanced);
// By name hash only, ignoring case: names with equal hashes are not told apart.
TADLBaseFieldType SQLNameToBaseFieldType(std::string_view name);              // bftUnknown

// The storage-type classes are inline: every value operation asks them.
constexpr bool IsBLOBFieldType(TADLBaseFieldType t) {
  return t == bftBlob || t == bftClob || t == bftWideClob;
}
bool IsBLOBAdvancedFieldType(TADLAdvancedFieldType t);
bool IsVarcharFieldType(TADLBaseFieldType t);
bool IsVarcharAdvancedFieldType(TADLAdvancedFieldType t);
// The four non-BLOB character types, ordinals 1 to 4 in both enumerations.
constexpr bool IsCharacterFieldType(TADLBaseFieldType t) {
  return t >= bftChar && t <= bftWideVarchar;
}
bool IsCharacterFieldType(TADLAdvancedFieldType t);
constexpr bool IsStringFieldType(TADLBaseFieldType t) {
  return IsCharacterFieldType(t) || t == bftClob || t == bftWideClob;
}
constexpr bool IsWideStringFieldType(TADLBaseFieldType t) {
  return t == bftWideChar || t == bftWideVarchar || t == bftWideClob;
}
bool IsWideStringAdvancedFieldType(TADLAdvancedFieldType t);
// Fixed and variable text of one width: a value of one is a value of the
// other with the type renamed.
constexpr bool IsSameTextForm(TADLBaseFieldType a, TADLBaseFieldType b) {
  return IsCharacterFieldType(a) && IsCharacterFieldType(b) && IsWideStringFieldType(a) == IsWideStringFieldType(b);
}
bool IsBytesAdvancedFieldType(TADLAdvancedFieldType t);
bool IsAutoIncAdvancedFieldType(TADLAdvancedFieldType t);
constexpr bool IsNumericFieldType(TADLBaseFieldType t) {
  return (t >= bftSignedInt8 && t <= bftExtended) || t == bftCurrency;
}
constexpr bool IsIntegerFieldType(TADLBaseFieldType t) {
  return t >= bftSignedInt8 && t <= bftUnsignedInt32;
}
constexpr bool IsDateTimeFieldType(TADLBaseFieldType t) { return t >= bftDate && t <= bftDateTime; }
bool IsScalarAdvancedFieldType(TADLAdvancedFieldType t);

// Bytes of a fixed-width value: numbers, dates and times, Booleans and
// currency; 0 for the text, BLOB, byte and unknown types. Inline, since the
// per-row value operations ask it on every call.
constexpr int32_t FixedValueSize(TADLBaseFieldType type) {
  switch (type) {
    case bftSignedInt8:
    case bftUnsignedInt8: return 1;
    case bftSignedInt16:
    case bftUnsignedInt16:
    case bftLogical: return 2;
    case bftSignedInt32:
    case bftUnsignedInt32:
    case bftSingle:
    case bftDate:
    case bftTime: return 4;
    case bftSignedInt64:
    case bftDouble:
    case bftDateTime:
    case bftCurrency: return 8;
    case bftExtended: return 10;
    default: return 0;
  }
}

// The types whose values take GetValueBufferSize(type, 0) bytes whatever
// their length: numbers, dates and times, Booleans, currency.
constexpr bool IsFixedWidthFieldType(TADLBaseFieldType t) { return FixedValueSize(t) > 0; }

// Bytes a value of `type` takes in a record or value buffer; `length` is the
// number of characters for the character types and the byte count for
// bftBytes and bftVarBytes. BLOB types take 8 (a reference). bftUnknown,
// bftBFile and values beyond raise 30050.
int32_t GetValueBufferSize(TADLBaseFieldType type, int32_t length);

// The storage type in which two values are compared or combined; bftUnknown
// when they cannot be. Not symmetric.
TADLBaseFieldType GetCompatibleBaseFieldType(TADLBaseFieldType type1, TADLBaseFieldType type2);
// Type1 when its storage type is the compatible one, else Type2 when its is,
// else the first declared type of the compatible storage type.
TADLAdvancedFieldType GetCompatibleAdvancedFieldType(TADLAdvancedFieldType type1,
                                                     TADLAdvancedFieldType type2);
// Both 8-bit string types or both wide: comparable without conversion.
bool IsCompatibleStringType(TADLBaseFieldType type1, TADLBaseFieldType type2);

// Bytes before the terminator of the zero-terminated text at `buffer`:
// counted in 16-bit units for aftWideChar, aftWideString and aftWideMemo,
// else in bytes; 0 for nullptr. The buffer need not be aligned. With
// maxBytes >= 0 no byte at or past maxBytes is read: a text without a
// terminator before it measures the whole characters there.
int32_t StrByteLen(const void* buffer, TADLAdvancedFieldType type, int32_t maxBytes = -1);

}  // namespace adl
