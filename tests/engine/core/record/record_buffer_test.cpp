#include "engine/core/record/record_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "support/raised_error.h"

namespace {

using namespace adl;
using adl::test::CodeOf;

// Code, Title (wide), Amount, Photo: a character, a wide character, an
// integer and a BLOB field.
class RecordBufferTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDefs.AddCreated()->SetFieldDefDataType(aftString, 4);      // 5 bytes at 1
    FDefs.AddCreated()->SetFieldDefDataType(aftWideString, 2);  // 6 bytes at 6
    FDefs.AddCreated()->SetFieldDefDataType(aftInteger, 0);     // 4 bytes at 12
    FDefs.AddCreated()->SetFieldDefDataType(aftBlob, 0);        // 8 bytes at 16
    FDefs.RecalcFieldOffsets();
    FRecord.assign(static_cast<std::size_t>(GetRecordBufferLayout(FDefs).RecordBufferSize), 0xCC);
    SetAllFieldsNull(FRecord.data(), FDefs.Count());
  }

  TADLFieldDefs FDefs;
  std::vector<uint8_t> FRecord;
};

TEST_F(RecordBufferTest, LayoutAndNullBits) {
  const TADLRecordBufferLayout layout = GetRecordBufferLayout(FDefs);
  EXPECT_EQ(layout.FieldValuesOffset, 1);
  EXPECT_EQ(layout.BookmarkOffset, 24);
  EXPECT_EQ(layout.KeyBufferSize, 30);
  EXPECT_EQ(layout.CalculatedFieldsOffset, 31);
  EXPECT_EQ(FRecord[0], 0xFF);
  SetFieldNull(FRecord.data(), 2, false);
  EXPECT_EQ(FRecord[0], 0xFB);
  EXPECT_FALSE(IsFieldNull(FRecord.data(), 2));
  EXPECT_TRUE(IsFieldNull(FRecord.data(), 3));

  WriteBookmark(FRecord.data(), layout.BookmarkOffset, NewRecordID, BookmarkFlagInserted);
  EXPECT_EQ(ReadBookmarkRecordID(FRecord.data(), layout.BookmarkOffset), NewRecordID);
  EXPECT_EQ(ReadBookmarkFlag(FRecord.data(), layout.BookmarkOffset), BookmarkFlagInserted);
}

TEST_F(RecordBufferTest, TextIsCutToTheFieldAndEmptyTextIsNull) {
  SetFieldDataInRecordBuffer(0, FDefs, "abcdefg", FRecord.data());
  EXPECT_FALSE(IsFieldNull(FRecord.data(), 0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&FRecord[1]), 5), std::string("abcd\0", 5));
  SetFieldDataInRecordBuffer(1, FDefs, u"wxyz", FRecord.data());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&FRecord[6]), 3), std::u16string(u"wx\0", 3));

  char text[8] = {};
  EXPECT_TRUE(GetFieldDataFromRecordBuffer(0, FDefs, text, FRecord.data()));
  EXPECT_STREQ(text, "abcd");
  SetFieldDataInRecordBuffer(0, FDefs, "ab", FRecord.data());
  std::memset(text, 'z', sizeof text);
  GetFieldDataFromRecordBuffer(0, FDefs, text, FRecord.data());
  EXPECT_EQ(std::string(text, 4), std::string("ab\0z", 4));  // up to and with the terminator

  SetFieldDataInRecordBuffer(0, FDefs, "", FRecord.data());
  EXPECT_TRUE(IsFieldNull(FRecord.data(), 0));
  EXPECT_FALSE(GetFieldDataFromRecordBuffer(0, FDefs, text, FRecord.data()));
}

TEST_F(RecordBufferTest, OtherFieldsBLOBsAndErrors) {
  const int32_t amount = -7;
  SetFieldDataInRecordBuffer(2, FDefs, &amount, FRecord.data());
  int32_t read = 0;
  EXPECT_TRUE(GetFieldDataFromRecordBuffer(2, FDefs, &read, FRecord.data()));
  EXPECT_EQ(read, -7);
  EXPECT_TRUE(GetFieldDataFromRecordBuffer(2, FDefs, nullptr, FRecord.data()));  // only the NULL question
  SetFieldDataInRecordBuffer(2, FDefs, nullptr, FRecord.data());
  EXPECT_FALSE(GetFieldDataFromRecordBuffer(2, FDefs, nullptr, FRecord.data()));

  SetFieldNull(FRecord.data(), 3, false);
  uint8_t untouched = 0x5A;
  EXPECT_TRUE(GetFieldDataFromRecordBuffer(3, FDefs, &untouched, FRecord.data()));
  EXPECT_EQ(untouched, 0x5A);  // BLOB contents are not in the buffer

  EXPECT_EQ(test::RaisedBy([&] { GetFieldDataFromRecordBuffer(4, FDefs, &read, FRecord.data()); }).Message(),
            u"Invalid field number - FieldNo = 4, FieldCount = 4 - Native error: 10000");
  EXPECT_EQ(CodeOf([&] { GetFieldDataFromRecordBuffer(0, FDefs, &read, nullptr); }), 10003);
  EXPECT_EQ(CodeOf([&] { SetFieldDataInRecordBuffer(-1, FDefs, &read, FRecord.data()); }), 10004);
}

}  // namespace
