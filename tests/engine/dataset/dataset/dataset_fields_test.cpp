// Field values through the dataset: every column type written and read back
// through its framework field, NULL through the typed accessors, the faults
// of the conversions (extended written past the buffer, narrow
// auto-increment columns, variable bytes, memo widths), and BLOB streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/dataset_fixture.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/blob_stream.h"
#include "rtl/base/application_exception.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/field/blob_fields.h"
#include "rtl/db/field/sql_time_stamp.h"
#include "rtl/text/code_page.h"
#include "rtl/time/date_time.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TFixtureDataSet;

std::u16string UniqueFieldTableName() {
  static int counter = 0;
  return u"F" + rtl::AnsiToWide(std::to_string(++counter));
}

class DataSetFieldsTest : public ::testing::Test {
protected:
  void SetUp() override {
    FDataSet = std::make_unique<TFixtureDataSet>(UniqueFieldTableName(), test::AllTypeColumns());
    FDataSet->Open();
  }
  rtl::TField* Field(const char16_t* name) { return FDataSet->FieldByName(name); }
  // A record with Id 1 and `set` applied, posted and read back.
  void PostRecord(const std::function<void()>& set) {
    FDataSet->Append();
    Field(u"Id")->SetAsInteger(1);
    set();
    FDataSet->Post();
    FDataSet->Refresh();
  }

  std::unique_ptr<TFixtureDataSet> FDataSet;
};

TEST_F(DataSetFieldsTest, EveryTypeRoundTripsThroughItsField) {
  const rtl::TDateTime when = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 123);
  struct Case {
    const char16_t* Column;
    rtl::Variant Written;
    std::function<void(rtl::TField*)> Check;
  };
  const std::vector<Case> cases = {
      {u"Str", u"text", [](rtl::TField* f) { EXPECT_EQ(f->AsString(), u"text"); }},
      {u"Wide", u"\u00e4\u4e2d", [](rtl::TField* f) { EXPECT_EQ(f->AsString(), u"\u00e4\u4e2d"); }},
      {u"Small", -1234, [](rtl::TField* f) { EXPECT_EQ(f->AsInteger(), -1234); }},
      {u"Large", int64_t{1} << 40, [](rtl::TField* f) { EXPECT_EQ(f->AsLargeInt(), int64_t{1} << 40); }},
      // The single nearest to 0.1, widened: not 0.1.
      {u"Sng", 0.1, [](rtl::TField* f) { EXPECT_EQ(f->AsFloat(), static_cast<double>(0.1f)); }},
      {u"Dbl", 0.1, [](rtl::TField* f) { EXPECT_EQ(f->AsFloat(), 0.1); }},
      {u"Ext", 1.0 / 3.0, [](rtl::TField* f) { EXPECT_EQ(f->AsFloat(), 1.0 / 3.0); }},
      {u"Bool", true, [](rtl::TField* f) { EXPECT_TRUE(f->AsBoolean()); }},
      {u"Cur", 12.5, [](rtl::TField* f) { EXPECT_EQ(f->AsFloat(), 12.5); }},
      // Only the day of a date is kept.
      {u"Dt", rtl::Variant::FromDate(2.5), [](rtl::TField* f) { EXPECT_EQ(f->AsDateTime(), 2.0); }},
      {u"Tm", rtl::Variant::FromDate(0.25), [](rtl::TField* f) { EXPECT_EQ(f->AsDateTime(), 0.25); }},
      {u"DtTm", rtl::Variant::FromDate(when),
       [&](rtl::TField* f) { EXPECT_NEAR(f->AsDateTime(), when, 1e-8); }},
      {u"TS", rtl::Variant::FromDate(when),
       [&](rtl::TField* f) {
         EXPECT_EQ(rtl::DateTimeToSQLTimeStamp(f->AsDateTime()), rtl::DateTimeToSQLTimeStamp(when));
       }},
      {u"Byts", rtl::Variant::FromBytes({1, 2, 3, 4}),
       [](rtl::TField* f) { EXPECT_EQ(f->AsBytes(), (std::vector<uint8_t>{1, 2, 3, 4})); }},
      // The engine keeps no length: the value comes back as the whole
      // column, zero-padded, not shifted.
      {u"VarB", rtl::Variant::FromBytes({9, 8, 7}),
       [](rtl::TField* f) { EXPECT_EQ(f->AsBytes(), (std::vector<uint8_t>{9, 8, 7, 0, 0, 0})); }},
      {u"AIShort", -5, [](rtl::TField* f) { EXPECT_EQ(f->AsInteger(), -5); }},
      {u"AIByte", 200, [](rtl::TField* f) { EXPECT_EQ(f->AsInteger(), 200); }},
      {u"AISmall", -30000, [](rtl::TField* f) { EXPECT_EQ(f->AsInteger(), -30000); }},
      {u"AIWord", 65000, [](rtl::TField* f) { EXPECT_EQ(f->AsInteger(), 65000); }},
      {u"Memo", u"memo text", [](rtl::TField* f) { EXPECT_EQ(f->AsString(), u"memo text"); }},
      {u"WMemo", u"wide \u4e2d", [](rtl::TField* f) { EXPECT_EQ(f->AsString(), u"wide \u4e2d"); }},
  };
  PostRecord([&] {
    for (const Case& c : cases) Field(c.Column)->SetValue(c.Written);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Column));
    EXPECT_FALSE(Field(c.Column)->IsNull());
    c.Check(Field(c.Column));
  }
}

TEST_F(DataSetFieldsTest, NarrowAutoIncrementValuesOutOfRangeAreRefused) {
  FDataSet->Append();
  Field(u"Id")->SetAsInteger(1);
  EXPECT_THROW(Field(u"AIByte")->SetAsInteger(256), rtl::ERangeError);
  EXPECT_THROW(Field(u"AIShort")->SetAsInteger(-129), rtl::ERangeError);
  EXPECT_THROW(Field(u"AIWord")->SetAsInteger(-1), rtl::ERangeError);
  EXPECT_THROW(Field(u"AISmall")->SetAsInteger(40000), rtl::ERangeError);
  FDataSet->Cancel();
}

TEST_F(DataSetFieldsTest, NullReadsAsEmptyZeroAndFalse) {
  PostRecord([] {});
  for (const auto& owned : *FDataSet->Fields()) {
    rtl::TField* field = owned.get();
    if (field->FieldName() == u"Id" || field->FieldName().starts_with(u"AI")) continue;
    SCOPED_TRACE(rtl::WideToUtf8(field->FieldName()));
    EXPECT_TRUE(field->IsNull());
    EXPECT_EQ(field->AsString(), u"");
  }
  EXPECT_FALSE(Field(u"Bool")->AsBoolean());
  for (const char16_t* name : {u"Small", u"Large", u"Cur"}) EXPECT_EQ(Field(name)->AsInteger(), 0);
  for (const char16_t* name : {u"Sng", u"Dbl", u"Ext"}) EXPECT_EQ(Field(name)->AsFloat(), 0.0);
  EXPECT_EQ(Field(u"Dt")->AsDateTime(), 0.0);
  EXPECT_EQ(Field(u"TS")->AsDateTime(), 0.0);
}

TEST_F(DataSetFieldsTest, BlobValuesAsEngineValues) {
  const int32_t memo = FDataSet->AdvFieldDefs().IndexOf(u"Memo");
  const int32_t wideMemo = FDataSet->AdvFieldDefs().IndexOf(u"WMemo");
  const int32_t blob = FDataSet->AdvFieldDefs().IndexOf(u"Blob");
  FDataSet->Append();
  Field(u"Id")->SetAsInteger(1);
  // Text goes in the memo's own width whatever the value's width.
  TADLVariant wide;
  wide.SetAsWideString(u"ab");
  FDataSet->SetFieldValue(wide, memo, false);
  TADLVariant ansi;
  ansi.SetAsString("cd");
  FDataSet->SetFieldValue(ansi, wideMemo, false);
  TADLVariant bytes;
  bytes.SetAsString("xyz");
  FDataSet->SetFieldValue(bytes, blob, false);
  FDataSet->Post();
  FDataSet->Refresh();
  EXPECT_EQ(Field(u"Memo")->AsString(), u"ab");
  EXPECT_EQ(Field(u"WMemo")->AsString(), u"cd");
  TADLVariant value;
  FDataSet->GetFieldValue(value, blob, false, true);
  ASSERT_FALSE(value.IsNull());
  ASSERT_EQ(value.DataSize(), 3);
  const auto* data = static_cast<const uint8_t*>(value.PData());
  EXPECT_EQ(std::memcmp(data, "xyz", 3), 0);
  EXPECT_EQ(data[3], 0);
  EXPECT_EQ(data[4], 0);
  // NULL goes to the cursor instead of a stream.
  FDataSet->Edit();
  TADLVariant null;
  null.Clear(bftBlob);
  FDataSet->SetFieldValue(null, blob, false);
  FDataSet->Post();
  EXPECT_TRUE(Field(u"Blob")->IsNull());
}

// A stored BLOB is read where it lies (its field's bytes or text, the engine
// value) outside editing, and through its stream while the record is edited:
// both give what the stream gives, for values on one value page, on a chain
// of pages, empty and NULL.
TEST_F(DataSetFieldsTest, BlobReadInPlaceAgreesWithItsStream) {
  const int32_t blob = FDataSet->AdvFieldDefs().IndexOf(u"Blob");
  auto streamBytes = [&] {
    std::unique_ptr<rtl::TStream> stream = FDataSet->CreateBlobStream(Field(u"Blob"), rtl::bmRead);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
    stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
  };
  auto engineBytes = [&] {
    TADLVariant value;
    FDataSet->GetFieldValue(value, blob, false, true);
    if (value.IsNull()) return std::vector<uint8_t>{};
    const auto* data = static_cast<const uint8_t*>(value.PData());
    EXPECT_EQ(data[value.DataSize()], 0);
    EXPECT_EQ(data[value.DataSize() + 1], 0);
    return std::vector<uint8_t>(data, data + value.DataSize());
  };
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3000}, std::size_t{70000}}) {
    std::vector<uint8_t> written(size);
    std::u16string text, wideText;
    for (std::size_t i = 0; i < size; ++i) {
      written[i] = static_cast<uint8_t>(i * 7 + size);
      text += static_cast<char16_t>(u'a' + i % 26);
      wideText += i % 3 == 0 ? u'\u4e2d' : static_cast<char16_t>(u'A' + i % 26);
    }
    PostRecord([&] {
      Field(u"Blob")->SetAsBytes(written);
      Field(u"Memo")->SetAsString(text);
      Field(u"WMemo")->SetAsString(wideText);
    });
    SCOPED_TRACE(size);
    EXPECT_EQ(Field(u"Blob")->IsNull(), size == 0);
    EXPECT_EQ(Field(u"Blob")->AsBytes(), written);
    EXPECT_EQ(Field(u"Memo")->AsString(), text);
    EXPECT_EQ(Field(u"WMemo")->AsString(), wideText);
    EXPECT_EQ(engineBytes(), written);
    EXPECT_EQ(streamBytes(), written);
    // While edited the changed value is the one read.
    FDataSet->Edit();
    Field(u"Blob")->SetAsBytes({4, 5});
    Field(u"WMemo")->SetAsString(u"ed");
    EXPECT_EQ(Field(u"Blob")->AsBytes(), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(Field(u"WMemo")->AsString(), u"ed");
    EXPECT_EQ(Field(u"Memo")->AsString(), text);
    EXPECT_EQ(engineBytes(), (std::vector<uint8_t>{4, 5}));
    FDataSet->Cancel();
    EXPECT_EQ(Field(u"Blob")->AsBytes(), written);
    EXPECT_EQ(Field(u"WMemo")->AsString(), wideText);
    EXPECT_EQ(engineBytes(), written);
    FDataSet->Delete();
  }
}

// Counts the field changes that reach a link.
class TFieldChangeLink : public rtl::TDataLink {
public:
  std::vector<rtl::TField*> Changed;

protected:
  void RecordChanged(rtl::TField* field) override {
    if (field != nullptr) Changed.push_back(field);
  }
};

TEST_F(DataSetFieldsTest, BlobStreams) {
  PostRecord([&] {
    Field(u"Blob")->SetAsBytes({1, 2, 3});
    FDataSet->SetWideMemoField(Field(u"WMemo"), u"keep");
  });
  EXPECT_EQ(FDataSet->GetWideMemoField(Field(u"WMemo")), u"keep");
  rtl::TDataSource source(nullptr);
  TFieldChangeLink link;
  link.SetDataSource(&source);
  source.SetDataSet(FDataSet.get());
  FDataSet->Edit();
  // A read stream changes nothing; a write stream closed unwritten clears
  // the value and reports the change.
  { auto reader = FDataSet->CreateBlobStream(Field(u"Blob"), rtl::bmRead); }
  EXPECT_TRUE(link.Changed.empty());
  { auto writer = FDataSet->CreateBlobStream(Field(u"Blob"), rtl::bmWrite); }
  EXPECT_EQ(link.Changed, (std::vector<rtl::TField*>{Field(u"Blob")}));
  EXPECT_TRUE(static_cast<rtl::TBlobField*>(Field(u"Blob"))->Modified());
  // An empty wide memo is NULL, not an empty text.
  FDataSet->SetWideMemoField(Field(u"WMemo"), u"");
  FDataSet->Post();
  FDataSet->Refresh();
  EXPECT_TRUE(Field(u"Blob")->IsNull());
  EXPECT_TRUE(Field(u"WMemo")->IsNull());
  EXPECT_EQ(FDataSet->GetWideMemoField(Field(u"WMemo")), u"");
  EXPECT_THROW(FDataSet->GetWideMemoField(Field(u"Memo")), rtl::EDatabaseError);
  source.SetDataSet(nullptr);
  // A read-only dataset refuses writing streams.
  FDataSet->SetReadOnly(true);
  EXPECT_EQ(CodeOf([&] { FDataSet->CreateBlobStream(Field(u"Blob"), rtl::bmWrite); }), 10107);
  EXPECT_EQ(CodeOf([&] { TADLBlobStream stream(Field(u"Blob"), rtl::bmReadWrite); }), 10106);
  // Writing outside edit and insert is refused by the cursor side.
  FDataSet->SetReadOnly(false);
  EXPECT_EQ(CodeOf([&] { FDataSet->CreateBlobStream(Field(u"Blob"), rtl::bmWrite); }), 10111);
}

TEST_F(DataSetFieldsTest, SettingAFieldOutsideEditingIsRefused) {
  PostRecord([] {});
  EXPECT_EQ(CodeOf([&] { Field(u"Str")->SetAsString(u"x"); }), 10007);
}

}  // namespace
}  // namespace adl
