/*
 * Checks how a record buffer stores NULL flags, field values and a bookmark at offsets worked out
 * from the field definitions. The fixture builds a four-field layout, fills a byte vector with
 * 0xCC and marks the fields NULL. The tests then write through short-lived views and read back
 * either through another view or straight from the bytes, since the views share the fixture's
 * vector. The last test uses shorter buffers, where an access beyond the end must raise.
 */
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
    // RecordBufferSize is valid only after RecalcFieldOffsets, so the buffer is sized here. The
    // 0xCC filling keeps bytes that nobody wrote from passing for zeros.
    FRecord.assign(static_cast<std::size_t>(FDefs.RecordBufferLayout().RecordBufferSize), 0xCC);
    View().SetAllFieldsNull();
  }
  // A view borrows the vector and the definitions, so a new one can be made for each call and
  // still see earlier writes.
  TADLRecordView View() { return {FRecord, FDefs}; }

  TADLFieldDefs FDefs;
  std::vector<uint8_t> FRecord;
};

TEST_F(RecordBufferTest, LayoutAndNullBits) {
  const TADLRecordBufferLayout& layout = FDefs.RecordBufferLayout();
  EXPECT_EQ(layout.FieldValuesOffset, 1);
  // The BLOB field takes 8 bytes at 16, so the field values end at 24 and the bookmark follows
  // directly.
  EXPECT_EQ(layout.BookmarkOffset, 24);
  EXPECT_EQ(layout.KeyBufferSize, 30);
  EXPECT_EQ(layout.CalculatedFieldsOffset, 31);
  EXPECT_EQ(FRecord[0], 0xFF);
  View().SetFieldNull(2, false);
  // A set bit means NULL. Clearing the bit of field 2 takes 0x04 from 0xFF, which leaves 0xFB.
  EXPECT_EQ(FRecord[0], 0xFB);
  EXPECT_FALSE(View().IsFieldNull(2));
  EXPECT_TRUE(View().IsFieldNull(3));

  View().WriteBookmark(NewRecordID, BookmarkFlagInserted);
  EXPECT_EQ(View().BookmarkRecordID(), NewRecordID);
  EXPECT_EQ(View().BookmarkFlag(), BookmarkFlagInserted);
  EXPECT_EQ(FRecord[layout.BookmarkOffset], 0xFF);
}

TEST_F(RecordBufferTest, TextIsCutToTheFieldAndEmptyTextIsNull) {
  View().SetFieldData(0, "abcdefg");
  EXPECT_FALSE(View().IsFieldNull(0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&FRecord[1]), 5), std::string("abcd\0", 5));
  View().SetFieldData(1, u"wxyz");
  // Two wide characters and the terminator fill the 6 bytes of the field, so y and z are dropped.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&FRecord[6]), 3), std::u16string(u"wx\0", 3));

  char text[8] = {};
  EXPECT_TRUE(View().GetFieldData(0, text));
  EXPECT_STREQ(text, "abcd");
  View().SetFieldData(0, "ab");
  std::memset(text, 'z', sizeof text);
  View().GetFieldData(0, text);
  EXPECT_EQ(std::string(text, 4), std::string("ab\0z", 4));  // up to and with the terminator

  View().SetFieldData(0, "");
  EXPECT_TRUE(View().IsFieldNull(0));
  EXPECT_FALSE(View().GetFieldData(0, text));
}

TEST_F(RecordBufferTest, OtherFieldsBLOBsAndErrors) {
  const int32_t amount = -7;
  View().SetFieldData(2, &amount);
  int32_t read = 0;
  EXPECT_TRUE(View().GetFieldData(2, &read));
  EXPECT_EQ(read, -7);
  EXPECT_TRUE(View().GetFieldData(2, nullptr));  // only the NULL question
  View().SetFieldData(2, nullptr);
  EXPECT_FALSE(View().GetFieldData(2, nullptr));

  View().SetFieldNull(3, false);
  uint8_t untouched = 0x5A;
  EXPECT_TRUE(View().GetFieldData(3, &untouched));
  EXPECT_EQ(untouched, 0x5A);  // BLOB contents are not in the buffer

  EXPECT_EQ(test::RaisedBy([&] { View().GetFieldData(4, &read); }).Message(),
            u"Invalid field number - FieldNo = 4, FieldCount = 4 - Native error: 10000");
  // The error code depends on the case: 10000 for reading a field number out of range, 10003 for
  // reading from an empty buffer, 10004 for writing to a bad field number.
  EXPECT_EQ(CodeOf([&] { TADLConstRecordView({}, FDefs).GetFieldData(0, &read); }), 10003);
  EXPECT_EQ(CodeOf([&] { View().SetFieldData(-1, &read); }), 10004);
}

// Every bit, field and bookmark is checked against the view's bytes: a
// buffer shorter than the layout raises instead of being written past.
TEST_F(RecordBufferTest, AViewStaysInsideItsBytes) {
  // These 24 bytes stop just before the bookmark. Field 3 ends at byte 23 and still fits, while
  // any bookmark access must raise.
  std::vector<uint8_t> fields(FRecord.begin(), FRecord.begin() + FDefs.RecordBufferLayout().BookmarkOffset);
  const TADLRecordView view(fields, FDefs);
  EXPECT_NO_THROW(view.SetFieldData(3, "12345678"));
  EXPECT_THROW(view.WriteBookmark(NewRecordID, BookmarkFlagStored), rtl::ERangeError);
  EXPECT_THROW(view.BookmarkFlag(), rtl::ERangeError);
  // Ten bytes end before the integer field, which starts at 12.
  const TADLRecordView cut(std::span<uint8_t>(fields).first(10), FDefs);
  EXPECT_THROW(cut.SetFieldData(2, "1234"), rtl::ERangeError);
  // An empty buffer lacks even the byte that holds the NULL bits.
  EXPECT_THROW(TADLRecordView({}, FDefs).SetFieldNull(0, true), rtl::ERangeError);
}

}  // namespace
