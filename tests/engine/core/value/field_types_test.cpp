/*
 * Checks the lookup tables linking SQL names, declared types, storage types and dataset types, and
 * the rules built on them: the common type of two operands, buffer sizes and string lengths.
 * Several declared types share one storage type, so mapping back cannot restore the original and
 * takes the first matching row. Unmapped types give either an unknown type or an engine error,
 * depending on the function.
 */
#include "engine/core/value/field_types.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/text/name_hash.h"

namespace {

using namespace adl;

TEST(FieldTypes, EveryStorageTypeHasTheSQLNameOfItsFirstRow) {
  // Indexed by the storage type's enum value, so the order must follow the enum. Both ends,
  // bftUnknown and bftBFile, read \"Unknown\".
  const char* names[] = {"Unknown",       "CHAR",          "WIDECHAR",      "STRING",
                         "WIDESTRING",    "SIGNEDINT8",    "SIGNEDINT16",   "INTEGER",
                         "SIGNEDINT64",   "UNSIGNEDINT8",  "UNSIGNEDINT16", "UNSIGNEDINT32",
                         "SINGLE",        "FLOAT",         "EXTENDED",      "DATE",
                         "TIME",          "DATETIME",      "BLOB",          "MEMO",
                         "WIDEMEMO",      "LOGICAL",       "CURRENCY",      "BYTES",
                         "VARBYTES",      "Unknown"};
  for (int t = bftUnknown; t <= bftBFile; ++t)
    EXPECT_EQ(BaseFieldTypeToSQLName(TADLBaseFieldType(t)), names[t]) << t;
  EXPECT_EQ(AdvancedFieldTypeToSQLName(aftUnknown), "Unknown");
  EXPECT_EQ(AdvancedFieldTypeToSQLName(aftAutoIncWord), "AUTOINCWORD");
}

TEST(FieldTypes, ReverseMappingsTakeTheFirstMatchingRow) {
  EXPECT_EQ(BaseFieldTypeToAdvancedFieldType(bftDateTime), aftDateTime);
  EXPECT_EQ(BaseFieldTypeToAdvancedFieldType(bftSignedInt32), aftInteger);
  EXPECT_EQ(BaseFieldTypeToAdvancedFieldType(bftBFile), aftUnknown);
  // First-row matching shows here: a wide string dataset field comes back as aftWideChar, not as
  // the declared wide string type.
  EXPECT_EQ(FieldTypeToAdvancedFieldType(rtl::ftWideString), aftWideChar);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(rtl::ftFloat), aftDouble);
  EXPECT_EQ(FieldTypeToAdvancedFieldType(rtl::ftGuid), aftChar);
  for (rtl::TFieldType t : {rtl::ftBlob, rtl::ftParadoxOle, rtl::ftTypedBinary, rtl::ftDBaseOle})
    EXPECT_EQ(FieldTypeToAdvancedFieldType(t), aftBlob);
  // The auto-increment property is lost in a dataset type; just the integer width remains.
  EXPECT_EQ(AdvancedFieldTypeToFieldType(aftAutoIncLargeint), rtl::ftLargeint);
  EXPECT_EQ(AdvancedFieldTypeToFieldType(aftUnknown), rtl::ftUnknown);
}

TEST(FieldTypes, EveryDeclaredTypeMapsToItsStorageType) {
  // Indexed by the declared type's enum value. Auto-increment types share the storage of the plain
  // integers, and both binary and text large objects appear twice.
  const TADLBaseFieldType expected[] = {
      bftUnknown,     bftChar,          bftVarchar,       bftWideChar,      bftWideVarchar,
      bftSignedInt8,  bftSignedInt16,   bftSignedInt32,   bftSignedInt64,   bftUnsignedInt8,
      bftUnsignedInt16, bftUnsignedInt32, bftSignedInt32, bftSignedInt8,    bftSignedInt16,
      bftSignedInt32, bftSignedInt64,   bftUnsignedInt8,  bftUnsignedInt16, bftUnsignedInt32,
      bftSingle,      bftDouble,        bftExtended,      bftLogical,       bftCurrency,
      bftDate,        bftTime,          bftDateTime,      bftDateTime,      bftBytes,
      bftVarBytes,    bftBlob,          bftBlob,          bftClob,          bftClob,
      bftWideClob};
  for (int t = aftUnknown; t <= aftWideMemo; ++t)
    EXPECT_EQ(AdvancedFieldTypeToBaseFieldType(TADLAdvancedFieldType(t)), expected[t]) << t;
}

TEST(FieldTypes, UnknownDatasetTypeRaises30289WithItsOrdinal) {
  try {
    FieldTypeToAdvancedFieldType(rtl::ftBCD);
    // Without this, a call that raised nothing would pass unnoticed, since the checks sit in the
    // handler.
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 30289);
    EXPECT_EQ(e.Message(), u"Unknown DataType: '8' - Native error: 30289");
  }
}

TEST(FieldTypes, SQLNamesAreFoundByTheirUpperCaseHash) {
  EXPECT_EQ(SQLNameToBaseFieldType("varchar2"), bftVarchar);
  EXPECT_EQ(SQLNameToBaseFieldType("WideClob"), bftWideClob);
  EXPECT_EQ(SQLNameToBaseFieldType("Bit"), bftLogical);
  EXPECT_EQ(SQLNameToBaseFieldType("NUMBER"), bftUnknown);
  EXPECT_EQ(SQLNameToBaseFieldType(""), bftUnknown);
  // Hashing the lower-case name with `true` matches the stored entry, so lookups need no
  // particular case. The next check fixes the hash value itself.
  EXPECT_EQ(SQLFieldTypeNameHashes()[0], GetNameHashA("char", true));
  EXPECT_EQ(GetNameHashA("ABC", false), 0x5CC2DA5Au);
}

TEST(FieldTypes, CompatibleTypesAreNotSymmetric) {
  // Argument order matters. A signed 8-bit value meeting an unsigned 16-bit one gives the unsigned
  // type, while the reverse gives a signed 32-bit type. Pairs with no common type give bftUnknown,
  // even two blobs.
  struct Case {
    TADLBaseFieldType a, b, expected;
  } cases[] = {
      {bftSignedInt8, bftUnsignedInt16, bftUnsignedInt16},
      {bftUnsignedInt16, bftSignedInt8, bftSignedInt32},
      {bftCurrency, bftSignedInt32, bftSignedInt32},
      {bftSignedInt32, bftCurrency, bftCurrency},
      {bftDate, bftTime, bftDateTime},
      {bftDateTime, bftDate, bftDate},
      {bftVarchar, bftClob, bftChar},
      {bftClob, bftWideVarchar, bftWideVarchar},
      {bftBlob, bftBlob, bftUnknown},
      {bftLogical, bftDate, bftUnknown},
      {bftBFile, bftChar, bftUnknown},
      {bftChar, bftBFile, bftUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetCompatibleBaseFieldType(c.a, c.b), c.expected) << int(c.a) << "," << int(c.b);
}

TEST(FieldTypes, WideTextMeetingAnAnsiClobStaysWide) {
  EXPECT_EQ(GetCompatibleBaseFieldType(bftWideVarchar, bftClob), bftWideVarchar);
  EXPECT_EQ(GetCompatibleBaseFieldType(bftWideChar, bftClob), bftWideChar);
}

TEST(FieldTypes, CompatibleDeclaredTypePrefersTheArguments) {
  // An argument whose storage type equals the common one is returned as declared, which keeps
  // aftAutoInc against aftInteger. Word and shortint meet in 32 bits, which neither has, so the
  // first declared type for that storage is taken.
  EXPECT_EQ(GetCompatibleAdvancedFieldType(aftAutoInc, aftLargeint), aftLargeint);
  EXPECT_EQ(GetCompatibleAdvancedFieldType(aftAutoInc, aftInteger), aftAutoInc);
  EXPECT_EQ(GetCompatibleAdvancedFieldType(aftWord, aftShortint), aftInteger);
  EXPECT_TRUE(IsCompatibleStringType(bftClob, bftVarchar));
  EXPECT_TRUE(IsCompatibleStringType(bftWideClob, bftWideChar));
  EXPECT_FALSE(IsCompatibleStringType(bftWideClob, bftChar));
  EXPECT_FALSE(IsCompatibleStringType(bftBlob, bftChar));
}

TEST(FieldTypes, ValueBufferSizes) {
  // Text sizes include a terminator of the text's own width: 10 + 1 bytes, or (10 + 1) * 2 = 22
  // for wide text. Byte types below get none.
  EXPECT_EQ(GetValueBufferSize(bftVarchar, 10), 11);
  EXPECT_EQ(GetValueBufferSize(bftWideChar, 10), 22);
  EXPECT_EQ(GetValueBufferSize(bftExtended, 0), 10);
  EXPECT_EQ(GetValueBufferSize(bftLogical, 0), 2);
  EXPECT_EQ(GetValueBufferSize(bftDateTime, 0), 8);
  EXPECT_EQ(GetValueBufferSize(bftWideClob, 0), 8);
  EXPECT_EQ(GetValueBufferSize(bftVarBytes, 7), 7);
  // 26 is one past the last enum value and must end in the same error as the unknown types.
  for (int t : {int(bftUnknown), int(bftBFile), 26}) {
    try {
      GetValueBufferSize(TADLBaseFieldType(t), 0);
      FAIL() << t;
    } catch (const EADLException& e) {
      EXPECT_EQ(e.NativeError(), 30050);
      EXPECT_EQ(e.Message(), u"Unknown DataType: 'Unknown' - Native error: 30050");
    }
  }
}

TEST(FieldTypes, Predicates) {
  // Large text objects count as strings but not as characters, so the two predicates are not
  // interchangeable.
  EXPECT_TRUE(IsStringFieldType(bftWideClob));
  EXPECT_FALSE(IsStringFieldType(bftBlob));
  EXPECT_TRUE(IsCharacterFieldType(aftWideString));
  EXPECT_FALSE(IsCharacterFieldType(bftClob));
  EXPECT_TRUE(IsNumericFieldType(bftCurrency));
  EXPECT_FALSE(IsNumericFieldType(bftDate));
  EXPECT_TRUE(IsScalarAdvancedFieldType(aftTimeStamp));
  EXPECT_FALSE(IsScalarAdvancedFieldType(aftBytes));
  EXPECT_TRUE(IsAutoIncAdvancedFieldType(aftAutoIncCardinal));
}

TEST(FieldTypes, StrByteLenCountsUpToTheTerminatorOfItsWidth) {
  // Read as wide text this is \"ab\", 4 bytes up to the double zero. Read as narrow text it stops
  // at the zero after 'a'.
  const uint8_t wide[] = {'a', 0, 'b', 0, 0, 0};
  EXPECT_EQ(StrByteLen(wide, aftWideString), 4);
  EXPECT_EQ(StrByteLen(wide, aftString), 1);
  EXPECT_EQ(StrByteLen(wide + 1, aftWideMemo), 2);  // an odd address is fine
  EXPECT_EQ(StrByteLen(nullptr, aftString), 0);
  // A limit stops the count short of a terminator it does not reach.
  const uint8_t text[] = {'a', 'b', 'c', 0};
  for (auto [limit, length] : {std::pair{2, 2}, {0, 0}, {4, 3}}) EXPECT_EQ(StrByteLen(text, aftString, limit), length);
  // Three bytes hold one whole wide character; the odd byte is not counted.
  EXPECT_EQ(StrByteLen(wide, aftWideString, 3), 2);
}

}  // namespace
