// The record search: each of the four scans returns the matching records in
// the cursor's order, one by one or all at once into a bitmap; Locate and
// FindKey move the cursor only when they find something.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/expr/expression/expression.h"
#include "record_table_fixture.h"
#include "support/stub_cursor.h"
#include "support/raised_error.h"
#include "support/tree_printer.h"

namespace adl::test {
namespace {

class RecordSearchTest : public RecordTableTest {
protected:
  RecordSearchTest() { Fill(100); }

  // K >= value, on IK.
  TADLScanSearchCondition KeyAtLeast(int32_t value) { return KeyCondition(scGreaterEqual, value); }
  TADLScanSearchCondition KeyCondition(TADLSearchCondition condition, int32_t value) {
    FKeys.emplace_back(static_cast<std::size_t>(FCursor.KeyBufferSize()));
    SetValues(FKeys.back().data(), 0, 0);
    FCursor.RecordView(FKeys.back().data()).SetFieldData(FieldK, &value);
    TADLScanSearchCondition key;
    key.Condition = condition;
    key.KeyRecordBuffer = FKeys.back().data();
    key.KeyFieldCount = 1;
    key.IndexID = FTable->IndexManager()->IndexDefs().GetDefByName(u"IK")->ObjectID();
    return key;
  }

  // Every match, one search after the other from the last one found.
  std::vector<int32_t> SearchOneByOne(const TADLScanSearchCondition* key, bool goForward) {
    std::vector<int32_t> ns;
    TADLRecordID found;
    bool restart = true;
    while (FTable->FindRecord(FCursor, nullptr, key, restart, goForward, &found, nullptr, true, false)) {
      ns.push_back(NOf(found));
      FCursor.CurrentRecordID = found;
      FCursor.FirstPosition = FCursor.LastPosition = false;
      restart = false;
    }
    if (!goForward) std::reverse(ns.begin(), ns.end());
    return ns;
  }
  // Every match at once.
  std::vector<int32_t> SearchIntoBitmap(const TADLScanSearchCondition* key) {
    TADLRecordBitmap bitmap(FTable);
    EXPECT_FALSE(FTable->FindRecord(FCursor, nullptr, key, true, true, nullptr, &bitmap, true, false));
    bitmap.CheckInvariants();
    return NsOf(bitmap.VisibleRecords());
  }

  std::vector<std::vector<uint8_t>> FKeys;
};

// Without a key condition the full scan; with K >= 30 on IK, by the
// cursor's index: IK itself (index order), none (storage order) or IG
// (another index's order). Each with and without a filter that needs the
// records read.
TEST_F(RecordSearchTest, EveryScanAnswersInTheCursorsOrder) {
  const TADLScanSearchCondition key = KeyAtLeast(30);
  for (const bool filtered : {false, true}) {
    if (filtered) FCursor.SetFilter(u"G = 2 OR G = 4");
    for (const int32_t order : {-1, int32_t{FieldK}, int32_t{FieldG}}) {
      UseIndex(order == FieldK ? u"IK" : order == FieldG ? u"IG" : u"");
      for (const bool keyed : {false, true}) {
        if (!keyed && !filtered) continue;
        SCOPED_TRACE(::testing::Message() << "filtered " << filtered << ", order " << order << ", key " << keyed);
        const std::vector<int32_t> expected = Expected(
            [&](int32_t, int32_t k, int32_t g) { return (!keyed || k >= 30) && (!filtered || g == 2 || g == 4); },
            order);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(SearchOneByOne(keyed ? &key : nullptr, true), expected);
        EXPECT_EQ(SearchOneByOne(keyed ? &key : nullptr, false), expected);
        EXPECT_EQ(SearchIntoBitmap(keyed ? &key : nullptr), expected);
      }
    }
  }
}

// In random order the bitmap keeps the order the index scan found the
// records in.
TEST_F(RecordSearchTest, RandomOrderKeepsTheScansOrder) {
  const TADLScanSearchCondition key = KeyAtLeast(50);
  FCursor.Flags().RandomOrder = true;
  EXPECT_EQ(SearchIntoBitmap(&key), Expected([](int32_t, int32_t k, int32_t) { return k >= 50; }, FieldK));
  UseIndex(u"IG");
  EXPECT_EQ(SearchIntoBitmap(&key), Expected([](int32_t, int32_t k, int32_t) { return k >= 50; }, FieldK));
}

// An index scan with nothing else to test accepts what the index returns
// without reading it; contradictory conditions read nothing at all.
TEST_F(RecordSearchTest, ScansReadOnlyWhatTheyMust) {
  UseIndex(u"IK");
  const TADLScanSearchCondition key = KeyAtLeast(90);
  int32_t reads = FTable->Records().GetRecordBufferCalls;
  EXPECT_EQ(SearchIntoBitmap(&key).size(), 11u);
  EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads);

  std::vector<uint8_t> start(static_cast<std::size_t>(FCursor.KeyBufferSize()));
  SetValues(start.data(), 0, 0);
  const int32_t seven = 7;
  FCursor.RecordView(start.data()).SetFieldData(FieldK, &seven);
  FCursor.ApplyRange(start.data(), nullptr, 1, 0, true, false);
  const TADLScanSearchCondition five = KeyCondition(scEqual, 5);
  TADLRecordID found;
  EXPECT_FALSE(FTable->FindRecord(FCursor, nullptr, &five, true, true, &found, nullptr, true, false));
  EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads);
}

// Comparisons an index serves are lifted out of the expressions for the
// scan: K >= 37 AND K <= 37 reads one record through IK; an equality that
// can never hold in any of the expressions ends the search unread; and the
// expressions are whole again afterwards, also when the scan raised.
TEST_F(RecordSearchTest, ExpressionsLendTheirIndexConditions) {
  TADLExpression expression(&FSession, nullptr);
  expression.ParseForFilter(&FCursor, u"K >= 37 AND K <= 37", false, false);
  int32_t reads = FTable->Records().GetRecordBufferCalls;
  ASSERT_TRUE(FTable->Locate(FCursor, &expression));
  EXPECT_EQ(N(), 1);
  EXPECT_LE(FTable->Records().GetRecordBufferCalls - reads, 3);

  expression.ParseForFilter(&FCursor, u"S = 'longer than ten'", false, false);
  FCursor.SetFilter(u"G = 1");
  reads = FTable->Records().GetRecordBufferCalls;
  TADLRecordID found;
  EXPECT_FALSE(FTable->FindRecord(FCursor, &expression, nullptr, true, true, &found, nullptr, true, false));
  EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads);

  FCursor.SetFilter(u"K >= 50 AND N > 0 AND G = 2");
  auto* filter = static_cast<TADLExpression*>(FCursor.FilterExpression());
  const std::string whole = PrintTree(filter->RootExprNode());
  test::TStubDataset dataset(&FCursor);
  FCursor.Dataset = &dataset;
  FCursor.FilterRecord = [](uint8_t*, TADLCursorDataset*) -> bool { throw EADLException(1, u"refused"); };
  EXPECT_EQ(CodeOf([&] { FTable->FindRecord(FCursor, nullptr, nullptr, true, true, &found, nullptr, true, false); }),
            1);
  EXPECT_EQ(PrintTree(filter->RootExprNode()), whole);
  filter->CheckInvariants();
  FCursor.FilterRecord = nullptr;
  FCursor.Dataset = nullptr;
  EXPECT_EQ(SearchIntoBitmap(nullptr),
            Expected([](int32_t n, int32_t k, int32_t g) { return k >= 50 && n > 0 && g == 2; }));
}

TEST_F(RecordSearchTest, UnrestrictedBitmapCountsEveryRecordAsVisible) {
  TADLRecordBitmap bitmap(FTable);
  EXPECT_FALSE(FTable->FindRecord(FCursor, nullptr, nullptr, true, true, nullptr, &bitmap, true, false));
  EXPECT_TRUE(bitmap.Distinct());
  EXPECT_EQ(bitmap.GetRecordCount(), 0);
}

TEST_F(RecordSearchTest, LocateMovesOnlyWhenFound) {
  TADLExpression expression(&FSession, nullptr);
  expression.ParseForFilter(&FCursor, u"N = 42", false, false);
  FCursor.InternalFirst();
  ASSERT_TRUE(FTable->Locate(FCursor, &expression));
  EXPECT_EQ(N(), 42);
  EXPECT_FALSE(FCursor.FirstPosition);

  // Nothing found: the cursor stays on 42, with its flags.
  const TADLSavedPosition before = FCursor.SavePosition();
  expression.ParseForFilter(&FCursor, u"N = 1000", false, false);
  EXPECT_FALSE(FTable->Locate(FCursor, &expression));
  EXPECT_EQ(FCursor.CurrentRecordID, before.CurrentRecordID);
  EXPECT_FALSE(FCursor.FirstPosition || FCursor.LastPosition);

  // The cursor's filter applies too.
  FCursor.SetFilter(u"G = 1");
  expression.ParseForFilter(&FCursor, u"N > 40", false, false);
  ASSERT_TRUE(FTable->Locate(FCursor, &expression));
  EXPECT_EQ(N(), 41);
  EXPECT_EQ(CodeOf([&] { FTable->Locate(FCursor, nullptr); }), 11375);
}

TEST_F(RecordSearchTest, FindKeySearchesTheCursorsKeyBuffer) {
  UseIndex(u"IK");
  std::vector<uint8_t> keyBuffer(static_cast<std::size_t>(FCursor.KeyBufferSize()));
  SetValues(keyBuffer.data(), 0, 0);
  FCursor.SetKeyBuffer(keyBuffer.data());
  FCursor.SetKeyFieldCount(1);
  auto setKey = [&](int32_t k) { FCursor.RecordView(keyBuffer.data()).SetFieldData(FieldK, &k); };

  setKey(KeyOf(17));
  ASSERT_TRUE(FTable->FindKey(FCursor, scEqual));
  EXPECT_EQ(NOf(FCursor.CurrentRecordID), 17);

  FCursor.InternalLast();
  setKey(0);  // no record has it
  EXPECT_FALSE(FTable->FindKey(FCursor, scEqual));
  EXPECT_TRUE(FCursor.LastPosition);

  setKey(50);
  ASSERT_TRUE(FTable->FindKey(FCursor, scGreaterEqual));
  EXPECT_EQ(NOf(FCursor.CurrentRecordID), Expected([](int32_t, int32_t k, int32_t) { return k >= 50; }, FieldK)[0]);
  FCursor.SetKeyBuffer(nullptr);
}

}  // namespace
}  // namespace adl::test
