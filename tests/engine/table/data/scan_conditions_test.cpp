// Scan planning: folding key conditions per index, contradictions, and the
// choice of the conditions that bound an index scan.
#include "engine/table/data/scan_conditions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/expr/expression/expression.h"
#include "record_table_fixture.h"

namespace adl::test {
namespace {

// Table AB (A, B integer) with the index IAB on (A, B).
class MergeScanConditionsTest : public ::testing::Test {
protected:
  // No record is inserted here: the tests of this class compare keys with keys, so an empty table
  // with its index is enough. The index's ID is read once the table is created, because the
  // conditions name their index by it.
  MergeScanConditionsTest() : FCursor(&FSession, u"AB") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"B", aftInteger);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"IAB", {u"A", u"B"});
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FTable->IndexManager()->CreateAllIndexes(1);
    FCursor.OpenOn(*FTable);
    FIndexID = FTable->IndexManager()->IndexDefs().GetDef(0)->ObjectID();
  }

  // A key condition on IAB over the key (a, b).
  TADLScanSearchCondition Key(TADLSearchCondition condition, int32_t a, int32_t b, int32_t count) {
    // The condition built below only points at these bytes. When FKeys grows, its inner vectors
    // are moved and keep their heap storage, so pointers handed out by earlier calls stay valid.
    FKeys.emplace_back(static_cast<std::size_t>(FCursor.KeyBufferSize()));
    TADLRecordView key = FCursor.RecordView(FKeys.back().data());
    key.SetAllFieldsNull();
    key.SetFieldData(0, &a);
    key.SetFieldData(1, &b);
    TADLScanSearchCondition result;
    result.Condition = condition;
    result.KeyRecordBuffer = FKeys.back().data();
    // Both columns are written whatever the count is; the count says how many of them take part.
    // Key(scLower, 5, 1, 1) means A < 5, while a count of 2 means (A, B) < (5, 1).
    result.KeyFieldCount = count;
    result.IndexID = FIndexID;
    return result;
  }
  int32_t KeyA(const TADLScanSearchCondition& condition) {
    int32_t a = 0;
    FCursor.RecordView(condition.KeyRecordBuffer).GetFieldData(0, &a);
    return a;
  }

  TTestDatabaseData FDatabase;
  // Declared before FCursor, whose initializer takes its address: members are constructed in this
  // order and destroyed in the reverse one.
  TTestSession FSession{1};
  TTestCursor FCursor;
  TTestTableData* FTable;
  int32_t FIndexID = -1;
  // Owns the key bytes behind every KeyRecordBuffer that Key returns, so it has to outlive the
  // conditions of a test.
  std::vector<std::vector<uint8_t>> FKeys;
};

// One row: the conditions A and B on the same index, and what is to become of A when B is folded
// into it.
struct TMergeCase {
  TADLSearchCondition A;
  int32_t AValue, ACount;
  TADLSearchCondition B;
  int32_t BValue, BCount;
  // Expected: '!' contradiction, '-' nothing, else 'a' or 'b' for whose key
  // A ends with, its condition and count.
  char Outcome;
  // Rows with '!' or '-' leave out these last two values; the loop never compares them for such
  // rows.
  TADLSearchCondition Condition = scNone;
  int32_t Count = 0;
};

// The column count decides rows that look alike. A = 5 against (A, B) <= (5, 1) is '-', since (5,
// 0) passes both and (5, 2) only the first, so neither can stand for the other. (A, B) < (5, 1)
// against A >= 5 is no contradiction either, because (5, 0) remains. The order of the pair counts
// too: x < 5 with x <= 5 keeps a, but the same two the other way round are both left in place.
TEST_F(MergeScanConditionsTest, FoldsByTheTable) {
  // Two-column keys are (value, 1).
  const TMergeCase cases[] = {
      {scEqual, 5, 1, scEqual, 5, 1, 'a', scEqual, 1},
      {scEqual, 5, 1, scEqual, 5, 2, 'b', scEqual, 2},
      {scEqual, 5, 1, scEqual, 6, 1, '!'},
      {scEqual, 5, 1, scLower, 7, 1, 'a', scEqual, 1},
      {scEqual, 5, 1, scLower, 5, 1, '!'},
      {scEqual, 5, 1, scGreater, 5, 1, '!'},
      {scEqual, 5, 1, scLowerEqual, 5, 1, 'a', scEqual, 1},
      {scEqual, 5, 1, scLowerEqual, 5, 2, '-'},
      {scEqual, 5, 1, scGreaterEqual, 6, 1, '!'},
      {scLower, 5, 1, scEqual, 3, 1, 'b', scEqual, 1},
      {scLower, 5, 1, scLower, 7, 1, 'a', scLower, 1},
      {scLower, 7, 1, scLower, 5, 1, 'b', scLower, 1},
      {scLower, 5, 2, scLower, 5, 1, 'b', scLower, 1},
      {scLower, 5, 1, scGreater, 5, 1, '!'},
      {scLower, 5, 1, scGreater, 3, 1, '-'},
      {scLower, 5, 1, scLowerEqual, 5, 1, 'a', scLower, 1},
      {scLower, 5, 1, scGreaterEqual, 5, 1, '!'},
      {scLower, 5, 2, scGreaterEqual, 5, 1, '-'},
      {scGreater, 5, 1, scEqual, 3, 1, '!'},
      {scGreater, 5, 1, scLower, 5, 1, '!'},
      {scGreater, 3, 1, scGreater, 5, 1, 'b', scGreater, 1},
      {scGreater, 5, 1, scLowerEqual, 5, 1, '!'},
      {scGreater, 5, 1, scGreaterEqual, 5, 1, 'a', scGreater, 1},
      {scLowerEqual, 5, 1, scEqual, 3, 1, 'b', scEqual, 1},
      {scLowerEqual, 5, 1, scEqual, 5, 2, 'b', scEqual, 2},
      {scLowerEqual, 5, 1, scLower, 5, 1, '-'},
      {scLowerEqual, 5, 1, scGreater, 5, 1, '!'},
      {scLowerEqual, 5, 1, scLowerEqual, 5, 2, 'b', scLowerEqual, 2},
      {scLowerEqual, 5, 1, scGreaterEqual, 5, 1, 'a', scEqual, 1},
      {scLowerEqual, 5, 2, scGreaterEqual, 5, 1, '-'},
      {scLowerEqual, 5, 1, scGreaterEqual, 3, 1, '-'},
      {scGreaterEqual, 5, 1, scEqual, 3, 1, '!'},
      {scGreaterEqual, 5, 1, scLower, 5, 1, '!'},
      {scGreaterEqual, 5, 1, scGreater, 5, 1, 'b', scGreater, 1},
      {scGreaterEqual, 7, 1, scGreater, 5, 1, 'a', scGreaterEqual, 1},
      {scGreaterEqual, 5, 1, scLowerEqual, 5, 1, 'a', scEqual, 1},
      {scGreaterEqual, 5, 1, scLowerEqual, 7, 1, '-'},
      {scGreaterEqual, 5, 2, scGreaterEqual, 5, 1, 'a', scGreaterEqual, 2},
      {scGreaterEqual, 3, 1, scGreaterEqual, 5, 1, 'b', scGreaterEqual, 1},
      {scNone, 5, 1, scEqual, 6, 1, '-'},
  };
  for (const TMergeCase& c : cases) {
    // Built anew for each row, because merging writes its result into a.
    TADLScanSearchCondition a = Key(c.A, c.AValue, 1, c.ACount);
    const TADLScanSearchCondition b = Key(c.B, c.BValue, 1, c.BCount);
    // A shallow copy: it shares a's key buffer, so the checks below can compare buffer pointers.
    const TADLScanSearchCondition original = a;
    // Both flags start as true and each row expects at least one of them to be false, so a call
    // that left them unset would fail.
    bool contradiction = true;
    bool merged = true;
    MergeScanConditions(*FTable, a, b, contradiction, merged);
    SCOPED_TRACE(::testing::Message() << int(c.A) << "(" << c.AValue << "," << c.ACount << ") " << int(c.B) << "("
                                      << c.BValue << "," << c.BCount << ")");
    EXPECT_EQ(contradiction, c.Outcome == '!');
    EXPECT_EQ(merged, c.Outcome == 'a' || c.Outcome == 'b');
    // Covers '!' as well as '-': in both cases a must come back with its own condition and key.
    if (!merged) {
      EXPECT_EQ(a.Condition, original.Condition);
      EXPECT_EQ(a.KeyRecordBuffer, original.KeyRecordBuffer);
      continue;
    }
    // Compares pointers, not key values: in a row such as x >= 5 with x > 5 both keys hold 5, and
    // only the buffer tells which one was kept.
    EXPECT_EQ(a.KeyRecordBuffer, c.Outcome == 'a' ? original.KeyRecordBuffer : b.KeyRecordBuffer);
    EXPECT_EQ(a.Condition, c.Condition);
    EXPECT_EQ(a.KeyFieldCount, c.Count);
    EXPECT_EQ(a.IndexID, FIndexID);
  }
}

TEST_F(MergeScanConditionsTest, NormalizingFoldsAndFindsContradictions) {
  TADLExpression expression(&FSession, nullptr);
  // x >= 5 AND x <= 5 becomes x = 5; the expression follows the keys.
  TADLScanSearchConditionArray conditions;
  // Never parsed, as only its place matters: it goes in first and must come out behind the folded
  // key.
  conditions.AddExpression(&expression);
  conditions.AddCondition(Key(scGreaterEqual, 5, 0, 1));
  conditions.AddCondition(Key(scLowerEqual, 5, 0, 1));
  // The result true means that nothing can match, false that the conditions can still be met.
  EXPECT_FALSE(NormalizeScanConditions(*FTable, conditions));
  ASSERT_EQ(conditions.Count, 2);
  EXPECT_EQ(conditions.Items[0]->Condition, scEqual);
  EXPECT_EQ(KeyA(*conditions.Items[0]), 5);
  EXPECT_EQ(conditions.Items[1]->Expression, &expression);

  // x = 5 AND x > 7: nothing can match; the array stays as it was.
  TADLScanSearchConditionArray contradictory;
  contradictory.AddCondition(Key(scEqual, 5, 0, 1));
  contradictory.AddCondition(Key(scGreater, 7, 0, 1));
  EXPECT_TRUE(NormalizeScanConditions(*FTable, contradictory));
  EXPECT_EQ(contradictory.Count, 2);

  // x >= 3, x <= 9 and x = 5: the equality folds into both, which become
  // the same condition, kept once. A range stays two bounds.
  TADLScanSearchConditionArray range;
  range.AddCondition(Key(scGreaterEqual, 3, 0, 1));
  range.AddCondition(Key(scLowerEqual, 9, 0, 1));
  EXPECT_FALSE(NormalizeScanConditions(*FTable, range));
  EXPECT_EQ(range.Count, 2);
  // Added to the array that has already been normalized, so a second pass over its own result has
  // to work as well. 5 lies within 3 to 9, hence no contradiction.
  range.AddCondition(Key(scEqual, 5, 0, 1));
  EXPECT_FALSE(NormalizeScanConditions(*FTable, range));
  ASSERT_EQ(range.Count, 1);
  EXPECT_EQ(range.Items[0]->Condition, scEqual);
  EXPECT_EQ(KeyA(*range.Items[0]), 5);
}

TEST_F(MergeScanConditionsTest, SameConditionsAreRemovedOnce) {
  TADLScanSearchConditionArray conditions;
  conditions.AddCondition(Key(scGreater, 3, 0, 1));
  conditions.AddCondition(Key(scLower, 9, 0, 1));
  conditions.AddCondition(Key(scGreater, 3, 0, 1));
  conditions.AddCondition(Key(scGreater, 3, 7, 2));
  // Each call of Key fills a buffer of its own, so sameness must come from the key's contents and
  // not from its address.
  EXPECT_TRUE(IsSameScanCondition(*FTable, *conditions.Items[0], *conditions.Items[2]));
  EXPECT_FALSE(IsSameScanCondition(*FTable, *conditions.Items[0], *conditions.Items[3]));
  RemoveDuplicateScanConditions(*FTable, conditions);
  ASSERT_EQ(conditions.Count, 3);
  // Of two equal conditions the earlier one goes: > 3, < 9, > 3, > (3, 7) becomes < 9, > 3, > (3,
  // 7).
  EXPECT_EQ(conditions.Items[0]->Condition, scLower);
  EXPECT_EQ(conditions.Items[1]->KeyFieldCount, 1);
  EXPECT_EQ(conditions.Items[2]->KeyFieldCount, 2);
}

class ChooseScanConditionsTest : public RecordTableTest {
protected:
  // With N from 1 to 100, K takes each value from 1 to 100 once and G each value from 0 to 4
  // twenty times. The ranges in the test below are narrow or wide by these numbers.
  ChooseScanConditionsTest() { Fill(100); }

  TADLScanSearchCondition Key(std::u16string_view index, TADLSearchCondition condition, int32_t value) {
    FKeys.emplace_back(static_cast<std::size_t>(FCursor.KeyBufferSize()));
    SetValues(FKeys.back().data(), 0, value);
    // SetValues has put the value into G and KeyOf(0) = 0 into K, so a key for IK still needs its
    // own column set; for IG this repeats the same value.
    FCursor.RecordView(FKeys.back().data()).SetFieldData(index == u"IK" ? FieldK : FieldG, &value);
    TADLScanSearchCondition result;
    result.Condition = condition;
    result.KeyRecordBuffer = FKeys.back().data();
    result.KeyFieldCount = 1;
    result.IndexID = FTable->IndexManager()->IndexDefs().GetDefByName(index)->ObjectID();
    return result;
  }
  // The bounds returned are positions in the list of keys, starting at 0, with -1 for none. The
  // conditions are not normalized first, so the positions are those the test wrote down.
  TADLScanBounds Choose(std::initializer_list<TADLScanSearchCondition> keys, int32_t cursorIndexID = -1,
                        bool goForward = true) {
    TADLScanSearchConditionArray conditions;
    for (const TADLScanSearchCondition& key : keys) conditions.AddCondition(key);
    return ChooseScanConditions(*FTable, Session, conditions, cursorIndexID, {1, 0}, goForward);
  }
  int32_t IndexID(std::u16string_view name) {
    return FTable->IndexManager()->IndexDefs().GetDefByName(name)->ObjectID();
  }

  std::vector<std::vector<uint8_t>> FKeys;
};

TEST_F(ChooseScanConditionsTest, PrefersEqualitiesThenTheSmallestRange) {
  // An equality on a unique index beats one met first.
  TADLScanBounds bounds = Choose({Key(u"IG", scEqual, 2), Key(u"IK", scEqual, 5)});
  // Position 1 is the equality on IK. An equality needs no second condition to end its scan, hence
  // -1 below.
  EXPECT_EQ(bounds.StartNo, 1);
  EXPECT_EQ(bounds.EndNo, -1);
  // The only equality.
  EXPECT_EQ(Choose({Key(u"IK", scGreater, 2), Key(u"IG", scEqual, 2)}).StartNo, 1);
  // An IS NULL's equality (none of the records has a NULL G, so an
  // estimate would take it) gives way to the one with a value, unestimated.
  TADLScanSearchCondition isNull = Key(u"IG", scEqual, 0);
  // Replaces the 0 that Key wrote by NULL. The flag set next marks the condition as one that looks
  // for NULL keys.
  FCursor.RecordView(isNull.KeyRecordBuffer).SetFieldNull(FieldG, true);
  isNull.FindsNullKeys = true;
  EXPECT_EQ(Choose({isNull, Key(u"IG", scEqual, 3)}).StartNo, 1);
  EXPECT_EQ(Choose({isNull}).StartNo, 0);
  // The only key condition, on the cursor's index.
  EXPECT_EQ(Choose({Key(u"IG", scGreater, 2)}, IndexID(u"IG")).StartNo, 0);
  // A narrow range on the cursor's index, put in scan order.
  bounds = Choose({Key(u"IK", scLowerEqual, 12), Key(u"IK", scGreaterEqual, 10)}, IndexID(u"IK"));
  // K from 10 to 12 is three records. Going forward the scan starts at the lower bound, which is
  // second in the list, and ends at the upper one; going backward, below, the two change places.
  EXPECT_EQ(bounds.StartNo, 1);
  EXPECT_EQ(bounds.EndNo, 0);
  bounds = Choose({Key(u"IK", scLowerEqual, 12), Key(u"IK", scGreaterEqual, 10)}, IndexID(u"IK"), false);
  EXPECT_EQ(bounds.StartNo, 0);
  EXPECT_EQ(bounds.EndNo, 1);
  // A wide one is not worth an estimate's choice: the first key condition,
  // still ended by its partner.
  bounds = Choose({Key(u"IG", scGreaterEqual, 0), Key(u"IG", scLowerEqual, 3)}, IndexID(u"IG"));
  // G from 0 to 3 is 80 of the 100 records.
  EXPECT_EQ(bounds.StartNo, 0);
  EXPECT_EQ(bounds.EndNo, 1);
  bounds = Choose({Key(u"IG", scGreaterEqual, 1), Key(u"IK", scLowerEqual, 90)}, IndexID(u"IG"));
  EXPECT_EQ(bounds.StartNo, 0);
  // The other condition is on IK, and a bound on K cannot end a scan that runs in the order of G.
  EXPECT_EQ(bounds.EndNo, -1);
  // Nothing to scan an index for.
  TADLExpression expression(&FSession, nullptr);
  TADLScanSearchConditionArray onlyExpression;
  onlyExpression.AddExpression(&expression);
  EXPECT_EQ(ChooseScanConditions(*FTable, Session, onlyExpression, -1, {1, 0}, true).StartNo, -1);
}

}  // namespace
}  // namespace adl::test
