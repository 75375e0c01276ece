// Counting a cursor's range and searching its index by key, over indexes
// ascending and descending, unique and not, of one column and of two, with
// deleted records: a view restricted by its range alone is counted from the
// index's key positions, and the count must be the one a scan of every
// record finds (open and exclusive ends, partial keys; a filter beside the
// range takes the bitmap's road to the same answer); FindKey and Locate
// find a record exactly when such a scan does, and the first in key order.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/expr/expression/expression.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/index_manager.h"
#include "support/test_storage.h"

namespace adl::test {
namespace {

// N 1..Rows, A = N mod 37, B = N div 37; every seventh record deleted. The
// indexes span several leaves each.
class RangeCountTest : public ::testing::Test {
protected:
  static constexpr int32_t Rows = 3000;
  enum : int32_t { FieldN, FieldA, FieldB };

  RangeCountTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"N", aftInteger);
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"B", aftInteger);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"IN", {u"N"}).SetUnique(true);
    AddIndex(indexes, u"IA", {u"A"});
    AddIndex(indexes, u"IAD", {u"A"}).GetIndexColumn(0).SetDescending(true);
    AddIndex(indexes, u"IAB", {u"A", u"B"}).SetUnique(true);
    AddIndex(indexes, u"IADB", {u"A", u"B"}).GetIndexColumn(0).SetDescending(true);
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FTable->IndexManager()->CreateAllIndexes(1);
    FCursor.OpenOn(*FTable);
  }

  void SetUp() override {
    for (int32_t n = 1; n <= Rows; ++n) {
      SetKey(FCursor.CurrentRecordBuffer(), n % 37, n / 37);
      FCursor.Record().SetFieldData(FieldN, &n);
      ASSERT_TRUE(FTable->InsertRecord(FCursor));
      if (n % 7 == 0) FDeleted.push_back(FCursor.CurrentRecordID);
    }
    for (const TADLRecordID& recordID : FDeleted) {
      FCursor.CurrentRecordID = recordID;
      FCursor.FirstPosition = FCursor.LastPosition = false;
      ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
      ASSERT_TRUE(FTable->DeleteRecord(FCursor));
    }
    FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
    FCursor.InternalFirst();
  }

  // A and B into a buffer of the table, N NULL; a missing B stays NULL.
  void SetKey(uint8_t* buffer, int32_t a, std::optional<int32_t> b) {
    TADLRecordView record = FCursor.RecordView(buffer);
    record.SetAllFieldsNull();
    record.SetFieldData(FieldA, &a);
    if (b) record.SetFieldData(FieldB, &*b);
  }

  // The records a scan of every stored record finds in the cursor's range
  // and filter, each tested on its own.
  int64_t ScannedCount(const std::function<bool(int32_t n)>& filter) {
    uint8_t* const current = FCursor.CurrentRecordBuffer();
    int64_t count = 0;
    for (auto& [pageNo, bytes] : FTable->Records().CommittedRecords()) {
      FCursor.SetCurrentRecordBuffer(bytes.data());
      int32_t n = 0;
      FCursor.RecordView(bytes.data()).GetFieldData(FieldN, &n);
      if (FTable->IsRecordInRange(FCursor) && filter(n)) ++count;
    }
    FCursor.SetCurrentRecordBuffer(current);
    return count;
  }

  // The records the cursor reads through its bitmap, one by one.
  int64_t WalkedCount() {
    int64_t count = 0;
    FCursor.InternalFirst();
    while (FTable->GetRecordBuffer(FCursor, grmNext) == grrOK) ++count;
    return count;
  }

  TTestDatabaseData FDatabase;
  TTestSession FSession{1};
  TTestCursor FCursor;
  TTestTableData* FTable;
  std::vector<TADLRecordID> FDeleted;
};

struct TRangeCase {
  const char16_t* Index;
  // The bounds' key values (B nullopt: not set) and key field counts (0: no
  // such bound).
  int32_t LowA;
  std::optional<int32_t> LowB;
  int32_t LowFields;
  int32_t HighA;
  std::optional<int32_t> HighB;
  int32_t HighFields;
  bool LowExclusive;
  bool HighExclusive;
};

TEST_F(RangeCountTest, ARangeCountsWhatAScanOfEveryRecordFinds) {
  ASSERT_EQ(FTable->InternalGetRecordCount(), Rows - Rows / 7);
  const TRangeCase cases[] = {
      {u"IN", 100, {}, 1, 2500, {}, 1, false, false},
      {u"IN", 100, {}, 1, 2500, {}, 1, true, true},
      {u"IN", 1, {}, 1, 1, {}, 1, false, false},
      {u"IN", 7, {}, 1, 7, {}, 1, false, false},  // a deleted record alone
      {u"IN", 2500, {}, 1, 100, {}, 1, false, false},  // upside down: none
      {u"IN", 2900, {}, 1, 0, {}, 0, false, false},   // no end
      {u"IN", 0, {}, 0, 40, {}, 1, false, true},      // no start
      {u"IA", 5, {}, 1, 30, {}, 1, false, false},
      {u"IA", 5, {}, 1, 5, {}, 1, false, false},
      {u"IA", 5, {}, 1, 30, {}, 1, true, true},
      {u"IA", 36, {}, 1, 99, {}, 1, false, false},
      {u"IAD", 30, {}, 1, 5, {}, 1, false, false},
      {u"IAD", 30, {}, 1, 5, {}, 1, true, false},
      {u"IAD", 12, {}, 1, 0, {}, 0, false, false},
      {u"IAB", 3, 10, 2, 20, 40, 2, false, false},
      {u"IAB", 3, 10, 2, 20, 40, 2, true, true},
      {u"IAB", 3, {}, 1, 20, {}, 1, false, false},  // partial keys
      {u"IAB", 3, 10, 2, 3, 50, 2, false, false},   // within one A
      {u"IADB", 20, 40, 2, 3, 10, 2, false, false},
      {u"IADB", 20, {}, 1, 3, {}, 1, false, true},
  };
  std::vector<uint8_t> low(static_cast<std::size_t>(FCursor.KeyBufferSize()));
  std::vector<uint8_t> high(low.size());
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.Index, c.Index + std::char_traits<char16_t>::length(c.Index))
                                      << " " << c.LowA << "/" << c.LowFields << " .. " << c.HighA << "/"
                                      << c.HighFields << " excl " << c.LowExclusive << c.HighExclusive);
    FCursor.SetIndexName(c.Index);
    // The index on N keys N itself: its cases put N's bound where A's is.
    const int32_t keyField = std::u16string_view(c.Index) == u"IN" ? FieldN : FieldA;
    SetKey(low.data(), 0, c.LowB);
    SetKey(high.data(), 0, c.HighB);
    FCursor.RecordView(low.data()).SetFieldData(keyField, &c.LowA);
    FCursor.RecordView(high.data()).SetFieldData(keyField, &c.HighA);
    FCursor.ApplyRange(c.LowFields > 0 ? low.data() : nullptr, c.HighFields > 0 ? high.data() : nullptr, c.LowFields,
                       c.HighFields, c.LowExclusive, c.HighExclusive);
    const int64_t expected = ScannedCount([](int32_t) { return true; });
    const int32_t reads = FTable->Records().GetRecordBufferCalls;
    EXPECT_EQ(FTable->GetRecordCount(FCursor, false), expected);
    // Counted from the index: no record read, the bitmap left out of date.
    EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads);
    EXPECT_FALSE(FCursor.Bitmap().Active());
    EXPECT_EQ(WalkedCount(), expected);
    EXPECT_EQ(FTable->GetRecordCount(FCursor, false), expected);

    // A filter beside the range: the bitmap's count.
    FCursor.SetFilter(u"N % 3 = 0");
    EXPECT_EQ(FTable->GetRecordCount(FCursor, false), ScannedCount([](int32_t n) { return n % 3 == 0; }));
    EXPECT_TRUE(FCursor.Bitmap().Active());
    FCursor.Bitmap().CheckInvariants();
    FCursor.ClearFilter();
  }
}

// A count from the index leaves the bitmap out of date; record numbers
// still come from the bitmap, which they fill.
TEST_F(RangeCountTest, RecordNumbersAfterACountFromTheIndex) {
  FCursor.SetIndexName(u"IA");
  std::vector<uint8_t> low(static_cast<std::size_t>(FCursor.KeyBufferSize()));
  std::vector<uint8_t> high(low.size());
  SetKey(low.data(), 10, {});
  SetKey(high.data(), 11, {});
  FCursor.ApplyRange(low.data(), high.data(), 1, 1, false, false);
  const int64_t count = FTable->GetRecordCount(FCursor, false);
  ASSERT_GT(count, 5);
  FTable->SetRecNo(FCursor, 5);
  EXPECT_TRUE(FCursor.Bitmap().Active());
  EXPECT_EQ(FTable->GetRecNo(FCursor), 5);
  EXPECT_EQ(FTable->GetRecordCount(FCursor, false), count);

  FCursor.DisableRecordBitmap();
  FCursor.InternalFirst();
  ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmNext), grrOK);
  ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmNext), grrOK);
  FCursor.DisableRecordBitmap();
  EXPECT_EQ(FTable->GetRecNo(FCursor), 2);
}

// FindKey on every index for keys present, deleted (every seventh N) and
// absent, whole and partial, equal and at-or-after, with and without a
// filter; and Locate of the same values: each finds a record exactly when a
// scan of every record finds one, and no matching record's key comes
// before the one found.
TEST_F(RangeCountTest, KeySearchesFindWhatAScanOfEveryRecordFinds) {
  struct TKeyCase {
    const char16_t* Index;
    int32_t A;
    std::optional<int32_t> B;
  };
  const TKeyCase cases[] = {
      {u"IN", 100, {}}, {u"IN", 700, {}}, {u"IN", 5000, {}}, {u"IA", 5, {}},    {u"IA", 36, {}},
      {u"IA", 40, {}},  {u"IAD", 12, {}}, {u"IAD", 0, {}},   {u"IAB", 3, 10},   {u"IAB", 14, 1},  // 14 + 37 = 51
      {u"IAB", 3, {}},  {u"IAB", 3, 99},  {u"IADB", 20, 40}, {u"IADB", 25, {}},
  };
  std::vector<uint8_t> key(static_cast<std::size_t>(FCursor.KeyBufferSize()));
  FCursor.SetKeyBuffer(key.data());
  for (const bool filtered : {false, true}) {
    if (filtered) FCursor.SetFilter(u"N % 2 = 1");
    auto passes = [&](int32_t n) { return !filtered || n % 2 == 1; };
    for (const TKeyCase& c : cases) {
      for (const TADLSearchCondition condition : {scEqual, scGreaterEqual}) {
        const bool byN = std::u16string_view(c.Index) == u"IN";
        SCOPED_TRACE(::testing::Message() << "index " << (byN ? "IN" : "A..") << " " << c.A << "/" << c.B.value_or(-1)
                                          << " condition " << condition << " filtered " << filtered);
        FCursor.SetIndexName(c.Index);
        const int32_t indexID = FCursor.IndexID();
        SetKey(key.data(), 0, c.B);
        FCursor.RecordView(key.data()).SetFieldData(byN ? FieldN : FieldA, &c.A);
        const int32_t fields = c.B ? 2 : 1;
        const std::u16string_view name(c.Index);
        const int32_t columns = name == u"IAB" || name == u"IADB" ? 2 : 1;
        FCursor.SetKeyFieldCount(fields);
        // The scan: the matching records, and the least key among them.
        const TTestRecordManager::TRecords records = FTable->Records().CommittedRecords();
        const uint8_t* least = nullptr;
        for (auto& [pageNo, bytes] : records) {
          int32_t n = 0;
          FCursor.RecordView(bytes.data()).GetFieldData(FieldN, &n);
          const int32_t order = FTable->CompareRecordBuffersByIndex(indexID, bytes.data(), key.data(), fields);
          if (!passes(n) || (condition == scEqual ? order != 0 : order < 0)) continue;
          if (least == nullptr || FTable->CompareRecordBuffersByIndex(indexID, bytes.data(), least, columns) < 0)
            least = bytes.data();
        }
        FCursor.InternalFirst();
        ASSERT_EQ(FTable->FindKey(FCursor, condition), least != nullptr);
        if (least == nullptr) {
          EXPECT_TRUE(FCursor.FirstPosition);
          continue;
        }
        ASSERT_EQ(FTable->GetRecordBuffer(FCursor, grmCurrent), grrOK);
        EXPECT_EQ(FTable->CompareRecordBuffersByIndex(indexID, FCursor.CurrentRecordBuffer(), least, columns), 0);
      }

      // Locate of the same values, equal only, by the column names.
      if (std::u16string_view(c.Index) == u"IN" || std::u16string_view(c.Index) == u"IAD") continue;
      const bool both = c.B.has_value();
      int64_t matches = 0;
      for (auto& [pageNo, bytes] : FTable->Records().CommittedRecords()) {
        int32_t n = 0;
        int32_t a = 0;
        int32_t b = 0;
        FCursor.RecordView(bytes.data()).GetFieldData(FieldN, &n);
        FCursor.RecordView(bytes.data()).GetFieldData(FieldA, &a);
        FCursor.RecordView(bytes.data()).GetFieldData(FieldB, &b);
        if (passes(n) && a == c.A && (!both || b == *c.B)) ++matches;
      }
      TADLExpression expression(&FSession, nullptr);
      rtl::Variant values = both ? rtl::Variant::FromArray({rtl::Variant(c.A), rtl::Variant(*c.B)}) : rtl::Variant(c.A);
      expression.ParseForLocate(&FCursor, both ? u"A;B" : u"A", values, false, false);
      FCursor.InternalFirst();
      ASSERT_EQ(FTable->Locate(FCursor, &expression), matches > 0) << "Locate " << c.A;
      if (matches == 0) continue;
      int32_t n = 0;
      int32_t a = 0;
      FCursor.RecordView(FCursor.CurrentRecordBuffer()).GetFieldData(FieldN, &n);
      FCursor.RecordView(FCursor.CurrentRecordBuffer()).GetFieldData(FieldA, &a);
      EXPECT_EQ(a, c.A);
      EXPECT_TRUE(passes(n));
    }
  }
  FCursor.SetKeyBuffer(nullptr);
}

}  // namespace
}  // namespace adl::test
