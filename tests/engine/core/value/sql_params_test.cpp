/*
 * Checks the hashes of single values and the behaviour of a parameter list built on them. The list
 * creates and owns its parameters, finds them by name through a case-insensitive hash confirmed by
 * the text, and folds the value hashes into one list hash that depends on position. It can also be
 * filled from a platform variant or read back as one, with an array standing for several
 * parameters. Errors are recognised by their native codes or message text.
 */
#include "engine/core/value/sql_params.h"

#include <gtest/gtest.h>

#include "engine/core/error/exception.h"
#include "engine/core/text/name_hash.h"
#include "support/colliding_names.h"

namespace {

using namespace adl;

TEST(ValueHash, NullValuesShareOneHash) {
  for (TADLBaseFieldType t : {bftUnknown, bftSignedInt32, bftVarchar, bftBlob})
    EXPECT_EQ(TADLVariant(t).GetBinaryHash(), 0x73B58EAFu);
}

TEST(ValueHash, CrcOfTheDataPlusTheByteSumOfShortData) {
  TADLVariant one;
  one.SetAsInteger(1);
  EXPECT_EQ(one.GetBinaryHash(), 0x2AD08751u);
  // The byte sum is 1 for both integers, so the two hashes differ because the CRC runs over eight
  // bytes here instead of four.
  TADLVariant wideOne;
  wideOne.SetAsInt64(1);
  EXPECT_NE(wideOne.GetBinaryHash(), one.GetBinaryHash());

  uint8_t eleven[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TADLVariant bytes;
  bytes.SetData(eleven, 11, bftBytes, true, false);
  EXPECT_EQ(bytes.GetBinaryHash(), 0x613E1D19u);  // no byte sum above 10 bytes
}

TEST(ValueHash, TextHashesItsCharactersWithoutTheTerminator) {
  TADLVariant varchar, fixed, memo;
  varchar.SetAsString("ab");
  // The array holds "ab" and four zero bytes. All six go into the value, yet the hash must stop
  // after two characters to equal that of the varchar.
  char fixedText[6] = "ab";
  fixed.SetData(fixedText, 6, bftChar, true, false);
  char memoText[] = "ab";
  memo.SetData(memoText, 2, bftClob, true, false);
  EXPECT_EQ(varchar.GetBinaryHash(), 0xBAE487A3u);
  EXPECT_EQ(fixed.GetBinaryHash(), varchar.GetBinaryHash());
  EXPECT_EQ(memo.GetBinaryHash(), varchar.GetBinaryHash());
}

TEST(SQLParams, NamesAreFoundIgnoringCase) {
  TADLSQLParams params;
  params.AddCreated()->SetName(u"p0");
  TADLSQLParam* p1 = params.AddCreated();
  p1->SetName(u"p1");
  EXPECT_EQ(p1->NameCRC(), GetNameHashW(u"P1", false));
  EXPECT_EQ(params.GetParamByName(u"P1"), p1);
  EXPECT_EQ(params.GetParamByName(u"p1"), p1);
  EXPECT_EQ(params.GetParamIndexByName(u"P0"), 0);
  EXPECT_EQ(params.GetParamByName(u"p2"), nullptr);
  EXPECT_EQ(params.FindByNameCRC(12345), -1);
  // Names sharing a hash are told apart by their text.
  params.AddCreated()->SetName(test::CollidingName1);
  EXPECT_EQ(params.GetParamByName(test::CollidingName2), nullptr);
  // The lookup below finds this parameter through CollidingName2, so the literal and that constant
  // must stay equal apart from case.
  TADLSQLParam* p3 = params.AddCreated();
  p3->SetName(u"fn7ihv3g");
  EXPECT_EQ(params.GetParamByName(test::CollidingName2), p3);
}

TEST(SQLParams, AssignCopiesDataAndNames) {
  TADLSQLParams source;
  TADLSQLParam* p = source.AddCreated();
  p->SetName(u"Key");
  p->SetAsString("KB0001");
  TADLSQLParams copy;
  // Two parameters exist beforehand, so the count of 1 after Assign shows that the old contents
  // are replaced and not appended to.
  copy.AddCreated();
  copy.AddCreated();
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.GetValue(0)->Name(), u"Key");
  EXPECT_EQ(copy.GetValue(0)->AsString(), "KB0001");
  EXPECT_FALSE(copy.GetValue(0)->IsDataLinked());

  try {
    copy.Assign(nullptr);
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), 12092);
  }
  // The refused null source leaves the list as the earlier Assign made it.
  EXPECT_EQ(copy.Count(), 1);
}

TEST(SQLParams, IndexErrors) {
  TADLSQLParams params;
  params.AddCreated();
  try {
    params.GetValue(1);
    FAIL();
  } catch (const EADLException& e) {
    EXPECT_EQ(e.Message(), u"Invalid index 1, count = 1 - Native error: 11611");
  }
  EXPECT_THROW(params.SetValue(-1, std::make_unique<TADLSQLParam>()), EADLException);
  auto replacement = std::make_unique<TADLSQLParam>();
  replacement->SetName(u"r");
  params.SetValue(0, std::move(replacement));
  EXPECT_EQ(params.GetValue(0)->Name(), u"r");
}

TEST(SQLParams, ListHashFoldsThePositionsModulo256) {
  TADLSQLParams params;
  EXPECT_EQ(params.GetHashValue(), 0xF37ADE3Bu);
  // The hash of an empty list is also the seed of the fold. Running to 300 passes the one-byte
  // position: index 255 folds as 255, 256 as 0 and 299 as 43.
  uint32_t expected = 0xF37ADE3B;
  for (int i = 0; i < 300; ++i) {
    TADLSQLParam* p = params.AddCreated();
    p->SetAsInteger(i);
    expected = CombineHashValues(expected, p->GetBinaryHash(), static_cast<uint8_t>(i % 256));
  }
  EXPECT_EQ(params.GetHashValue(), expected);
}

TEST(SQLParams, PlatformVariants) {
  TADLSQLParams params;
  EXPECT_TRUE(params.AsVariant().IsNull());
  params.SetAsVariant(rtl::Variant(int32_t(7)));
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params.AsVariant().AsInteger(), 7);

  // The list now holds 7, 100, 101, 102, 103. The array of three overwrites the first three in
  // place, which leaves 1, 42, 2, 102, 103: the text "42" is parsed and 2.5 becomes 2, because the
  // targets are integers.
  for (int i = 0; i < 4; ++i) params.AddCreated()->SetAsInteger(100 + i);
  params.SetAsVariant(rtl::Variant::FromArray({rtl::Variant(int32_t(1)), rtl::Variant(u"42"),
                                               rtl::Variant(2.5)}));
  ASSERT_EQ(params.Count(), 5);
  EXPECT_EQ(params.GetValue(0)->AsInteger(), 1);
  EXPECT_EQ(params.GetValue(1)->AsInteger(), 42);  // the parameters keep their types
  EXPECT_EQ(params.GetValue(2)->AsInteger(), 2);
  EXPECT_EQ(params.GetValue(4)->AsInteger(), 103);
  const rtl::Variant all = params.AsVariant();
  EXPECT_EQ(all.ArrayCount(), 5u);
  EXPECT_EQ(all.Element(3).AsInteger(), 102);

  // A null variant empties the list instead of setting its parameters to null.
  params.SetAsVariant(rtl::Variant::Null());
  EXPECT_EQ(params.Count(), 0);
}

}  // namespace
