// Reading records through a cursor: restricted views through the record
// bitmap, record numbers, keeping an active bitmap in step with inserts and
// updates, and the operations on every visible record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "record_table_fixture.h"
#include "support/stub_cursor.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

class RecordReadingTest : public RecordTableTest {};

auto GIs(int32_t value) {
  return [value](int32_t, int32_t, int32_t g) { return g == value; };
}

TEST_F(RecordReadingTest, EmptyTableAnswersEOFAndKeepsTheBitmapInactive) {
  FCursor.CurrentRecordID = {7, 3};
  FCursor.FirstPosition = true;
  EXPECT_EQ(FTable->GetRecordBuffer(FCursor, grmNext), grrEOF);
  EXPECT_EQ(FCursor.CurrentRecordID, (TADLRecordID{7, 3}));
  EXPECT_TRUE(FCursor.FirstPosition);

  FCursor.SetFilter(u"G = 2");
  EXPECT_EQ(FTable->GetRecordCount(FCursor, false), 0);
  EXPECT_FALSE(FCursor.Bitmap().Active());
  EXPECT_EQ(FCursor.Bitmap().GetRecordCount(), 0);
  EXPECT_EQ(FTable->GetRecNo(FCursor), -1);
}

// A filtered cursor, without and with an index: both directions see the
// matching records in the cursor's order, and record numbers follow it.
TEST_F(RecordReadingTest, RestrictedViewNavigatesInTheCursorsOrder) {
  Fill(60);
  FCursor.SetFilter(u"G = 2");
  for (const int32_t order : {-1, int32_t{FieldK}, int32_t{FieldG}}) {
    UseIndex(order == FieldK ? u"IK" : order == FieldG ? u"IG" : u"");
    FCursor.DisableRecordBitmap();
    const std::vector<int32_t> expected = Expected(GIs(2), order);
    ASSERT_EQ(expected.size(), 12u);
    EXPECT_EQ(Walk(true), expected) << order;
    EXPECT_EQ(Walk(false), expected) << order;
    EXPECT_EQ(FTable->GetRecordCount(FCursor, false), 12);
    FCursor.Bitmap().CheckInvariants();

    FTable->SetRecNo(FCursor, 1);
    EXPECT_EQ(FTable->GetRecNo(FCursor), 1);
    ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
    EXPECT_EQ(N(), expected.front());
    FTable->SetRecNo(FCursor, 99);  // past the end: the last
    EXPECT_EQ(FTable->GetRecNo(FCursor), 12);
    ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
    EXPECT_EQ(N(), expected.back());
    EXPECT_EQ(FTable->GetRecordBuffer(FCursor, grmNext), grrEOF);
    FCursor.InternalLast();
    EXPECT_EQ(FTable->GetRecNo(FCursor), -1);
    FCursor.InternalFirst();
    EXPECT_EQ(FTable->GetRecNo(FCursor), -1);
  }
}

TEST_F(RecordReadingTest, UnrestrictedRecordNumbersFollowTheIndex) {
  Fill(30);
  UseIndex(u"IK");
  const std::vector<int32_t> byK = Expected([](int32_t, int32_t, int32_t) { return true; }, FieldK);
  EXPECT_EQ(Walk(), byK);
  EXPECT_EQ(FTable->GetRecordCount(FCursor, false), 30);
  for (const int64_t recNo : {1, 17, 30}) {
    FTable->SetRecNo(FCursor, recNo);
    EXPECT_EQ(FTable->GetRecNo(FCursor), recNo);
    ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
    EXPECT_EQ(N(), byK[static_cast<std::size_t>(recNo - 1)]);
  }
  EXPECT_FALSE(FCursor.Bitmap().Active());
}

// A range on the cursor's index restricts the view like a filter.
TEST_F(RecordReadingTest, RangeRestrictsTheView) {
  Fill(40);
  UseIndex(u"IK");
  std::vector<uint8_t> start(static_cast<std::size_t>(FCursor.RecordBufferSize()));
  std::vector<uint8_t> end(start.size());
  SetValues(start.data(), 0, 0);
  SetValues(end.data(), 0, 0);
  const int32_t low = 20, high = 60;
  FCursor.RecordView(start.data()).SetFieldData(FieldK, &low);
  FCursor.RecordView(end.data()).SetFieldData(FieldK, &high);
  // The key buffers hold the key in the index's first column.
  FCursor.ApplyRange(start.data(), end.data(), 1, 1, true, false);
  EXPECT_EQ(Walk(), Expected([](int32_t, int32_t k, int32_t) { return k > 20 && k <= 60; }, FieldK));
}

TEST_F(RecordReadingTest, FailuresBecomeGrrError) {
  Fill(5);
  FCursor.FilterRecord = [](uint8_t*, TADLCursorDataset*) -> bool { throw EADLException(1, u"refused"); };
  FCursor.InternalFirst();
  EXPECT_EQ(FTable->GetRecordBuffer(FCursor, grmNext), grrError);
  EXPECT_EQ(FCursor.ErrorMessage(), u"Nil pointer occured - Native error: 11635");  // the failure's text is kept
  EXPECT_EQ(FTable->NavigateRecord(FCursor, grmNext, nullptr), grrError);

  // A record that is gone is an error, not an end.
  FCursor.FilterRecord = nullptr;
  FCursor.CurrentRecordID = {99, 0};
  FCursor.FirstPosition = false;
  EXPECT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrError);
}

TEST_F(RecordReadingTest, NavigateRecordSearchesTheNextVisibleRecord) {
  Fill(20);
  FCursor.SetFilter(u"G = 3");
  FCursor.InternalFirst();
  std::vector<int32_t> seen;
  while (FTable->NavigateRecord(FCursor, grmNext, nullptr) == grrOK) seen.push_back(N());
  EXPECT_EQ(seen, Expected(GIs(3)));
  EXPECT_FALSE(FCursor.Bitmap().Active());
}

// The record filter of the dataset sees the record tested, and the cursor
// keeps its own current record buffer.
TEST_F(RecordReadingTest, RecordFilterRestrictsTheView) {
  Fill(20);
  uint8_t* const current = FCursor.CurrentRecordBuffer();
  test::TStubDataset stub(&FCursor);
  TADLCursorDataset* const dataset = &stub;
  FCursor.Dataset = dataset;
  FCursor.FilterRecord = [&](uint8_t* record, TADLCursorDataset* given) {
    EXPECT_EQ(given, dataset);
    FCursor.SetCurrentRecordBuffer(nullptr);  // what the dataset may do meanwhile
    return Field(FieldN, record) % 4 == 0;
  };
  EXPECT_EQ(Walk(), Expected([](int32_t n, int32_t, int32_t) { return n % 4 == 0; }));
  EXPECT_EQ(FCursor.CurrentRecordBuffer(), current);
  // The filter needs the dataset and the dataset its cursor.
  stub.FHandle = nullptr;
  FCursor.DisableRecordBitmap();
  EXPECT_EQ(CodeOf([&] { FTable->ActivateRecordBitmap(FCursor); }), 11636);
  FCursor.Dataset = nullptr;
  FCursor.DisableRecordBitmap();
  EXPECT_EQ(CodeOf([&] { FTable->ActivateRecordBitmap(FCursor); }), 11635);
}

// Inserting through a cursor with an active bitmap: an accepted record
// takes its place in index order, another leaves the cursor where it was.
TEST_F(RecordReadingTest, SyncCursorAfterInsert) {
  Fill(30);
  FCursor.SetFilter(u"G = 2");
  for (const bool indexed : {false, true}) {
    UseIndex(indexed ? u"IK" : u"");
    FCursor.DisableRecordBitmap();
    FTable->SetRecNo(FCursor, 3);
    ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);

    // Keys unused so far; with the index, 101 has the smallest key (0).
    // The shared table's insert brings the cursor's bitmap up to date.
    Insert(indexed ? 101 : 150, 2);
    EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()), Expected(GIs(2), indexed ? FieldK : -1));

    // A record the filter does not accept leaves the cursor where it stood.
    const int32_t current = N();
    const TADLSavedPosition saved = FCursor.SavePosition();
    Insert(indexed ? 140 : 160, 3);
    EXPECT_EQ(FCursor.CurrentRecordID, saved.CurrentRecordID);
    EXPECT_EQ(N(), current);
    EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()), Expected(GIs(2), indexed ? FieldK : -1));
    FCursor.Bitmap().CheckInvariants();
  }
}

// Updating the current record of a cursor with an active bitmap.
TEST_F(RecordReadingTest, SyncCursorAfterUpdate) {
  Fill(30);
  UseIndex(u"IK");
  FCursor.SetFilter(u"G = 2");
  uint8_t* edit = FCursor.AllocateRecordBuffer();
  FCursor.SetEditRecordBuffer(edit);
  auto update = [&](int32_t recNo, int32_t k, int32_t g) {
    FTable->SetRecNo(FCursor, recNo);
    ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
    std::memcpy(edit, FCursor.CurrentRecordBuffer(), static_cast<std::size_t>(FCursor.RecordBufferSize()));
    FCursor.RecordView(FCursor.CurrentRecordBuffer()).SetFieldData(FieldK, &k);
    FCursor.RecordView(FCursor.CurrentRecordBuffer()).SetFieldData(FieldG, &g);
    ASSERT_TRUE(FTable->UpdateRecord(FCursor));
    FTable->SyncCursorAfterUpdate(FCursor);
  };

  // The key moves: the record moves with it, the cursor stays on it.
  update(1, 1000, 2);
  const int32_t moved = N();
  EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()), Expected(GIs(2), FieldK));
  EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()).back(), moved);

  // Leaving the filter: the cursor steps to the next record.
  const std::vector<int32_t> before = NsOf(FCursor.Bitmap().VisibleRecords());
  update(2, KeyOf(before[1]), 4);
  EXPECT_EQ(N(), before[2]);
  EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()), Expected(GIs(2), FieldK));

  // ... or to the prior one at the end.
  const std::vector<int32_t> now = NsOf(FCursor.Bitmap().VisibleRecords());
  update(static_cast<int32_t>(now.size()), 1001, 4);
  EXPECT_EQ(N(), now[now.size() - 2]);
  EXPECT_EQ(NsOf(FCursor.Bitmap().VisibleRecords()), Expected(GIs(2), FieldK));
  FCursor.Bitmap().CheckInvariants();
  FCursor.SetEditRecordBuffer(nullptr);
  FCursor.FreeRecordBuffer(edit);
}

// Deleting the visible records of a filtered cursor leaves the others,
// also when the filter has just changed and the bitmap is not active.
TEST_F(RecordReadingTest, DeleteVisibleRecordsLeavesTheOthers) {
  Fill(50);
  FCursor.SetFilter(u"G = 1");
  ASSERT_EQ(FTable->GetRecordCount(FCursor, false), 10);
  FCursor.SetFilter(u"G = 3");
  ASSERT_FALSE(FCursor.Bitmap().Active());
  FTable->DeleteVisibleRecords(FCursor);
  EXPECT_EQ(FTable->InternalGetRecordCount(), 40);
  EXPECT_TRUE(Expected(GIs(3)).empty());
  // The indexes lost the deleted records too.
  FCursor.ClearFilter();
  UseIndex(u"IG");
  EXPECT_EQ(Walk(), Expected([](int32_t, int32_t, int32_t g) { return g != 3; }, FieldG));

  // Unrestricted: every record, walked in storage order.
  UseIndex(u"");
  FTable->DeleteVisibleRecords(FCursor);
  EXPECT_EQ(FTable->InternalGetRecordCount(), 0);
}

TEST_F(RecordReadingTest, UpdateVisibleRecordsSetsOnlyTheVisibleOnes) {
  Fill(25);
  TADLWideStringList names;
  names.Add(u"S");
  names.Add(u"N");
  TADLVariant text;
  text.SetAsString("changed");
  const TADLVariant* one[] = {&text};
  // Counts differ: refused before any record is read.
  const int32_t reads = FTable->Records().GetRecordBufferCalls;
  EXPECT_EQ(CodeOf([&] { FTable->UpdateVisibleRecords(FCursor, names, one, false); }), 11448);
  EXPECT_EQ(CodeOf([&] { FTable->UpdateVisibleRecords(FCursor, TADLWideStringList(), {}, false); }), 11448);
  EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads);

  TADLWideStringList unknown;
  unknown.Add(u"Missing");
  EXPECT_EQ(CodeOf([&] { FTable->UpdateVisibleRecords(FCursor, unknown, one, false); }), 11447);
  EXPECT_EQ(FCursor.EditRecordBuffer(), nullptr);

  FCursor.SetFilter(u"G = 4");
  TADLWideStringList s;
  s.Add(u"S");
  FTable->UpdateVisibleRecords(FCursor, s, one, false);
  EXPECT_EQ(FCursor.EditRecordBuffer(), nullptr);
  for (auto& [pageNo, bytes] : FTable->Records().CommittedRecords()) {
    char value[11] = {};
    FCursor.RecordView(bytes.data()).GetFieldData(FieldS, value);
    const bool changed = std::string(value) == "changed";
    EXPECT_EQ(changed, Field(FieldG, bytes.data()) == 4) << pageNo;
  }
}

}  // namespace
}  // namespace adl::test
