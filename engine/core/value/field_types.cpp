/*
 * Translates between the engine's storage types, its declared types, the dataset framework's
 * TFieldType and SQL type names, and answers questions about them. One constant catalogue holds
 * the relations: FindRow scans it for most mappings, while the lookups by storage type for a
 * declared type and by SQL name read arrays derived from it on first call. A second table, indexed
 * by two storage types, decides in which type a pair of values meets; the declared-type version
 * goes down to storage types and comes back through the catalogue. The other routines classify
 * enumeration values or measure buffers and text.
 */
#include "engine/core/value/field_types.h"

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/error/messages.h"
#include "rtl/text/code_page.h"

namespace adl {

// The later BLOB rows differ only in FieldType: they let ftParadoxOle, ftTypedBinary and
// ftDBaseOle map to aftBlob, while aftBlob itself maps back to ftBlob from the first of them. GUID
// likewise turns ftGuid into aftChar, but aftChar gives ftFixedChar. SQLFieldTypeCount has to
// equal the number of rows, because a larger count would append zeroed rows that match aftUnknown
// and bftUnknown.
const std::array<TSQLFieldType, SQLFieldTypeCount> SQLFieldTypes = {{
    {"CHAR", aftChar, bftChar, rtl::ftFixedChar},
    {"FIXEDCHAR", aftChar, bftChar, rtl::ftFixedChar},
    {"STRING", aftString, bftVarchar, rtl::ftString},
    {"VARCHAR", aftString, bftVarchar, rtl::ftString},
    {"VARCHAR2", aftString, bftVarchar, rtl::ftString},
    {"WIDECHAR", aftWideChar, bftWideChar, rtl::ftWideString},
    {"FIXEDWIDECHAR", aftWideChar, bftWideChar, rtl::ftFixedWideChar},
    {"WIDESTRING", aftWideString, bftWideVarchar, rtl::ftWideString},
    {"WIDEVARCHAR", aftWideString, bftWideVarchar, rtl::ftWideString},
    {"SIGNEDINT16", aftSmallint, bftSignedInt16, rtl::ftSmallint},
    {"SMALLINT", aftSmallint, bftSignedInt16, rtl::ftSmallint},
    {"INTEGER", aftInteger, bftSignedInt32, rtl::ftInteger},
    {"SIGNEDINT32", aftInteger, bftSignedInt32, rtl::ftInteger},
    {"SIGNEDINT64", aftLargeint, bftSignedInt64, rtl::ftLargeint},
    {"LARGEINT", aftLargeint, bftSignedInt64, rtl::ftLargeint},
    {"INT64", aftLargeint, bftSignedInt64, rtl::ftLargeint},
    {"UNSIGNEDINT16", aftWord, bftUnsignedInt16, rtl::ftWord},
    {"WORD", aftWord, bftUnsignedInt16, rtl::ftWord},
    {"SIGNEDINT8", aftShortint, bftSignedInt8, rtl::ftShortint},
    {"SHORTINT", aftShortint, bftSignedInt8, rtl::ftShortint},
    {"UNSIGNEDINT8", aftByte, bftUnsignedInt8, rtl::ftByte},
    {"BYTE", aftByte, bftUnsignedInt8, rtl::ftByte},
    {"UNSIGNEDINT32", aftCardinal, bftUnsignedInt32, rtl::ftLongWord},
    {"CARDINAL", aftCardinal, bftUnsignedInt32, rtl::ftLongWord},
    {"AUTOINC", aftAutoInc, bftSignedInt32, rtl::ftAutoInc},
    {"AUTOINCSHORTINT", aftAutoIncShortint, bftSignedInt8, rtl::ftAutoInc},
    {"AUTOINCSMALLINT", aftAutoIncSmallint, bftSignedInt16, rtl::ftAutoInc},
    {"AUTOINCINTEGER", aftAutoIncInteger, bftSignedInt32, rtl::ftAutoInc},
    {"AUTOINCLARGEINT", aftAutoIncLargeint, bftSignedInt64, rtl::ftLargeint},
    {"AUTOINCBYTE", aftAutoIncByte, bftUnsignedInt8, rtl::ftAutoInc},
    {"AUTOINCWORD", aftAutoIncWord, bftUnsignedInt16, rtl::ftAutoInc},
    {"AUTOINCCARDINAL", aftAutoIncCardinal, bftUnsignedInt32, rtl::ftAutoInc},
    {"FLOAT", aftDouble, bftDouble, rtl::ftFloat},
    {"SINGLE", aftSingle, bftSingle, rtl::ftFloat},
    {"DOUBLE", aftDouble, bftDouble, rtl::ftFloat},
    {"EXTENDED", aftExtended, bftExtended, rtl::ftFloat},
    {"LOGICAL", aftBoolean, bftLogical, rtl::ftBoolean},
    {"BOOLEAN", aftBoolean, bftLogical, rtl::ftBoolean},
    {"BOOL", aftBoolean, bftLogical, rtl::ftBoolean},
    {"BIT", aftBoolean, bftLogical, rtl::ftBoolean},
    {"CURRENCY", aftCurrency, bftCurrency, rtl::ftCurrency},
    {"MONEY", aftCurrency, bftCurrency, rtl::ftCurrency},
    {"DATE", aftDate, bftDate, rtl::ftDate},
    {"TIME", aftTime, bftTime, rtl::ftTime},
    {"DATETIME", aftDateTime, bftDateTime, rtl::ftDateTime},
    {"TIMESTAMP", aftTimeStamp, bftDateTime, rtl::ftTimeStamp},
    {"BLOB", aftBlob, bftBlob, rtl::ftBlob},
    {"BLOB", aftBlob, bftBlob, rtl::ftParadoxOle},
    {"BLOB", aftBlob, bftBlob, rtl::ftTypedBinary},
    {"BLOB", aftBlob, bftBlob, rtl::ftDBaseOle},
    {"GRAPHIC", aftGraphic, bftBlob, rtl::ftGraphic},
    {"MEMO", aftMemo, bftClob, rtl::ftMemo},
    {"CLOB", aftMemo, bftClob, rtl::ftMemo},
    {"FORMATTEDMEMO", aftFormattedMemo, bftClob, rtl::ftFmtMemo},
    {"WIDEMEMO", aftWideMemo, bftWideClob, rtl::ftWideMemo},
    {"WIDECLOB", aftWideMemo, bftWideClob, rtl::ftWideMemo},
    {"GUID", aftChar, bftChar, rtl::ftGuid},
    {"BYTES", aftBytes, bftBytes, rtl::ftBytes},
    {"VARBYTES", aftVarBytes, bftVarBytes, rtl::ftVarBytes},
}};

namespace {

constexpr std::string_view UnknownSQLName = "Unknown";

// Compatible storage types: row = first argument, column = second, by
// ordinal (0 = bftUnknown, incompatible). A wide character type meeting an
// 8-bit CLOB is compared as the wide type, so no character is narrowed away.
constexpr uint8_t CompatibleTypes[25][25] = {
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 0
    { 0,  1,  2,  3,  4,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 15, 16, 17,  0,  1,  2,  1,  1,  0,  0},  // 1
    { 0,  2,  2,  2,  4,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 15, 16, 17,  0,  2,  2,  2,  2,  0,  0},  // 2
    { 0,  3,  2,  3,  4,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3, 15, 16, 17,  0,  1,  2,  3,  3,  0,  0},  // 3
    { 0,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4, 15, 16, 17,  0,  4,  2,  4,  4,  0,  0},  // 4
    { 0,  1,  2,  3,  4,  5,  6,  7,  8,  6, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  5, 22,  0,  0},  // 5
    { 0,  1,  2,  3,  4,  6,  6,  7,  8,  6, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  6, 22,  0,  0},  // 6
    { 0,  1,  2,  3,  4,  7,  7,  7,  8,  7,  7,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  7, 22,  0,  0},  // 7
    { 0,  1,  2,  3,  4,  8,  8,  8,  8,  8,  8,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  8, 22,  0,  0},  // 8
    { 0,  1,  2,  3,  4,  6,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  9, 22,  0,  0},  // 9
    { 0,  1,  2,  3,  4,  7,  7,  7,  8, 10, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 10, 22,  0,  0},  // 10
    { 0,  1,  2,  3,  4,  8,  8,  8,  8, 11, 11, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 11, 22,  0,  0},  // 11
    { 0,  1,  2,  3,  4, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17,  0,  0,  0, 12, 22,  0,  0},  // 12
    { 0,  1,  2,  3,  4, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 17,  0,  0,  0, 13, 22,  0,  0},  // 13
    { 0,  1,  2,  3,  4, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17,  0,  0,  0, 14, 22,  0,  0},  // 14
    { 0, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 15,  0,  0,  0,  0,  0,  0,  0},  // 15
    { 0, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 16,  0,  0,  0,  0,  0,  0,  0},  // 16
    { 0, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 15, 16, 17,  0,  0,  0,  0,  0,  0,  0},  // 17
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 18
    { 0,  1,  2,  3,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 19, 20,  0,  0,  0,  0},  // 19
    { 0,  2,  2,  4,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 20, 20,  0,  0,  0,  0},  // 20
    { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,  0,  0,  0,  0,  0,  0, 21,  0,  0,  0},  // 21
    { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,  0,  0,  0,  0,  0,  0,  0, 22,  0,  0},  // 22
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 23
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 24
};

// Linear scan that stops at the first row the predicate accepts. The pointer goes into the
// constant catalogue, so it stays valid and is not owned by the caller; it is nullptr when no row
// matches, which callers test before reading a field.
template <typename Match>
const TSQLFieldType* FindRow(Match match) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (match(row)) return &row;
  return nullptr;
}

// Both ends are included. Callers pass enumeration members as integers, so a member inserted
// between the two bounds joins the class without any change here.
bool InRange(int t, int first, int last) { return t >= first && t <= last; }

}  // namespace

// Entry i belongs to row i of the catalogue, which lets a matching index be used directly on
// SQLFieldTypes. The local static is filled once, even when several threads make the first call
// together.
const std::array<uint32_t, SQLFieldTypeCount>& SQLFieldTypeNameHashes() {
  static const std::array<uint32_t, SQLFieldTypeCount> hashes = [] {
    std::array<uint32_t, SQLFieldTypeCount> h{};
    for (int i = 0; i < SQLFieldTypeCount; ++i) h[i] = GetNameHashA(SQLFieldTypes[i].SqlName, true);
    return h;
  }();
  return hashes;
}

// Rows that share a declared type agree on its storage type, so taking the first loses nothing; a
// new row has to keep that up. For example, aftAutoIncWord gives bftUnsignedInt16.
TADLBaseFieldType AdvancedFieldTypeToBaseFieldType(TADLAdvancedFieldType t) {
  auto row = FindRow([t](const TSQLFieldType& r) { return r.AdvancedFieldType == t; });
  return row ? row->BaseFieldType : bftUnknown;
}

// Needed because one storage type serves several declared types: bftSignedInt32 is paired with
// aftInteger, aftAutoInc and aftAutoIncInteger, while BaseFieldTypeToAdvancedFieldType names only
// the first.
bool IsCataloguedFieldTypePair(TADLBaseFieldType base, TADLAdvancedFieldType advanced) {
  return FindRow([=](const TSQLFieldType& r) { return r.BaseFieldType == base && r.AdvancedFieldType == advanced; }) !=
         nullptr;
}

// Expressions ask this per row: the first row of each storage type, by
// ordinal, instead of a search of the type table.
TADLAdvancedFieldType BaseFieldTypeToAdvancedFieldType(TADLBaseFieldType t) {
  // The enumeration is based on uint8_t, so 256 entries cover whatever value t can hold and the
  // lookup needs no bounds check. Storage types without a row, such as bftBFile, keep aftUnknown.
  static const std::array<TADLAdvancedFieldType, 256> byBaseType = [] {
    std::array<TADLAdvancedFieldType, 256> types;
    types.fill(aftUnknown);
    // Walking backwards makes the earliest row write last and win, which matches what FindRow
    // would return: bftBlob is first set to aftGraphic, then overwritten with aftBlob.
    for (auto row = SQLFieldTypes.rbegin(); row != SQLFieldTypes.rend(); ++row)
      types[row->BaseFieldType] = row->AdvancedFieldType;
    return types;
  }();
  return byBaseType[t];
}

// Going to TFieldType and back can change the declared type. aftSingle maps to ftFloat, and
// ftFloat comes back as aftDouble because the FLOAT row stands first.
TADLAdvancedFieldType FieldTypeToAdvancedFieldType(rtl::TFieldType t) {
  auto row = FindRow([t](const TSQLFieldType& r) { return r.FieldType == t; });
  if (!row) throw EADLException(30289, msg::SUnknownDataType, {rtl::Format(u"%d", {int(t)})});
  return row->AdvancedFieldType;
}

rtl::TFieldType AdvancedFieldTypeToFieldType(TADLAdvancedFieldType t) {
  auto row = FindRow([t](const TSQLFieldType& r) { return r.AdvancedFieldType == t; });
  return row ? row->FieldType : rtl::ftUnknown;
}

// The view refers to a string literal, here and in BaseFieldTypeToSQLName, so it outlives the
// call.
std::string_view AdvancedFieldTypeToSQLName(TADLAdvancedFieldType t) {
  auto row = FindRow([t](const TSQLFieldType& r) { return r.AdvancedFieldType == t; });
  return row ? row->SqlName : UnknownSQLName;
}

// The first row of the storage type supplies the name, so bftSignedInt16 reads "SIGNEDINT16"
// rather than "SMALLINT".
std::string_view BaseFieldTypeToSQLName(TADLBaseFieldType t) {
  auto row = FindRow([t](const TSQLFieldType& r) { return r.BaseFieldType == t; });
  return row ? row->SqlName : UnknownSQLName;
}

// The name is hashed with the same flag as the stored hashes; the two calls must stay alike or no
// name would match. Aliases lead to one storage type, so "VARCHAR2" and "STRING" both give
// bftVarchar.
TADLBaseFieldType SQLNameToBaseFieldType(std::string_view name) {
  const uint32_t hash = GetNameHashA(name, true);
  const auto& hashes = SQLFieldTypeNameHashes();
  for (int i = 0; i < SQLFieldTypeCount; ++i)
    if (hashes[i] == hash) return SQLFieldTypes[i].BaseFieldType;
  return bftUnknown;
}

bool IsBLOBAdvancedFieldType(TADLAdvancedFieldType t) {
  return t == aftBlob || t == aftGraphic || t == aftMemo || t == aftFormattedMemo ||
         t == aftWideMemo;
}

bool IsVarcharFieldType(TADLBaseFieldType t) { return t == bftVarchar || t == bftWideVarchar; }

bool IsVarcharAdvancedFieldType(TADLAdvancedFieldType t) {
  return t == aftString || t == aftWideString;
}

bool IsCharacterFieldType(TADLAdvancedFieldType t) { return InRange(t, aftChar, aftWideString); }

bool IsWideStringAdvancedFieldType(TADLAdvancedFieldType t) {
  return t == aftWideChar || t == aftWideString || t == aftWideMemo;
}

bool IsBytesAdvancedFieldType(TADLAdvancedFieldType t) { return t == aftBytes || t == aftVarBytes; }

bool IsAutoIncAdvancedFieldType(TADLAdvancedFieldType t) {
  return InRange(t, aftAutoInc, aftAutoIncCardinal);
}

// Covers the character, number, Boolean, currency, date and time types. The byte and BLOB types
// come after aftTimeStamp and are left out, as is aftUnknown below aftChar.
bool IsScalarAdvancedFieldType(TADLAdvancedFieldType t) { return InRange(t, aftChar, aftTimeStamp); }

int32_t GetValueBufferSize(TADLBaseFieldType type, int32_t length) {
  // Fixed-width types are answered first and ignore length, so the switch only sees text, BLOB,
  // byte and unsupported types.
  if (const int32_t fixed = FixedValueSize(type); fixed > 0) return fixed;
  switch (type) {
    case bftChar:
    case bftVarchar:
      return length + 1;
    case bftWideChar:
    case bftWideVarchar:
      // Room for a two-byte terminator is included: 10 characters need 22 bytes, against 11 for
      // the 8-bit types above.
      return (length + 1) * 2;
    case bftBlob:
    case bftClob:
    case bftWideClob:
      return 8;
    case bftBytes:
    case bftVarBytes:
      // Byte values carry no terminator, so length is the whole size.
      return length;
    default:
      throw EADLException(30050, msg::SUnknownDataType,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(type))});
  }
}

TADLBaseFieldType GetCompatibleBaseFieldType(TADLBaseFieldType type1, TADLBaseFieldType type2) {
  // The table ends at bftVarBytes; a higher ordinal such as bftBFile would index past it.
  if (type1 > bftVarBytes || type2 > bftVarBytes) return bftUnknown;
  // Argument order matters: bftVarchar with bftClob gives bftChar, while bftClob with bftVarchar
  // gives bftVarchar. bftDate with bftTime meets in bftDateTime, either way round.
  return static_cast<TADLBaseFieldType>(CompatibleTypes[type1][type2]);
}

TADLAdvancedFieldType GetCompatibleAdvancedFieldType(TADLAdvancedFieldType type1,
                                                     TADLAdvancedFieldType type2) {
  const TADLBaseFieldType base1 = AdvancedFieldTypeToBaseFieldType(type1);
  const TADLBaseFieldType base2 = AdvancedFieldTypeToBaseFieldType(type2);
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(base1, base2);
  // Returning an operand's own type keeps its declared form, such as an auto-increment type, where
  // the catalogue would give the plain one.
  if (base1 == common) return type1;
  if (base2 == common) return type2;
  // Reached when the common type is neither operand's: aftInteger with aftCardinal meets in
  // bftSignedInt64 and gives aftLargeint. Two incompatible known types end here too, as
  // aftUnknown.
  return BaseFieldTypeToAdvancedFieldType(common);
}

bool IsCompatibleStringType(TADLBaseFieldType type1, TADLBaseFieldType type2) {
  if (!IsStringFieldType(type1) || !IsStringFieldType(type2)) return false;
  return IsWideStringFieldType(type1) == IsWideStringFieldType(type2);
}

int32_t StrByteLen(const void* buffer, TADLAdvancedFieldType type, int32_t maxBytes) {
  if (buffer == nullptr) return 0;
  auto p = static_cast<const uint8_t*>(buffer);
  const int32_t width = IsWideStringAdvancedFieldType(type) ? 2 : 1;
  if (width == 1) {
    // A negative maxBytes means no limit, so the text must then be terminated.
    if (maxBytes < 0) return static_cast<int32_t>(std::strlen(static_cast<const char*>(buffer)));
    const void* terminator = std::memchr(p, 0, static_cast<std::size_t>(maxBytes));
    return terminator != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(terminator) - p) : maxBytes;
  }
  int32_t n = 0;
  while ((maxBytes < 0 || maxBytes - n >= width) && (p[n] != 0 || (width == 2 && p[n + 1] != 0))) n += width;
  return n;
}

}  // namespace adl
