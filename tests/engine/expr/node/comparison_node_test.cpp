/*
 * Checks comparison nodes, first over constants and then over columns bound to a record buffer.
 * The constant tests fix the truth tables, NULL handling, case sensitivity and prefix matching.
 * The table tests cover operand order, constant conversion and the turning of a comparison into an
 * index scan condition with a key record. The last test covers the array that collects such
 * conditions.
 */
#include "engine/expr/node/comparison_node.h"

#include <gtest/gtest.h>

#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/system/memory_manager.h"
#include "node_fixture.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// Negative numbers are given up as operands here so that a plain int in the case table can express
// NULL.
TNode Operand(int value) { return value < 0 ? Null() : Int(value); }

// -1 stands for NULL.
struct TTruthCase {
  int Left;
  TADLDataOperator Op;
  int Right;
  // When true, a comparison with a NULL on either side comes out false, even NULL <> NULL. When
  // false, NULL is an ordinary value that equals itself and sorts below the others, so NULL < 5
  // and NULL >= NULL both hold.
  bool ThreeValued;
  bool Expected;
};

TEST(ComparisonNode, TruthTablesUnderBothLogics) {
  const TTruthCase cases[] = {
      {1, doEQ, 1, true, true},    {1, doEQ, 2, true, false},   {1, doNE, 2, true, true},
      {2, doGT, 1, true, true},    {1, doLT, 2, true, true},    {2, doGE, 2, true, true},
      {3, doLE, 2, true, false},   {-1, doEQ, 5, true, false},  {-1, doNE, 5, true, false},
      {5, doNE, -1, true, false},  {-1, doNE, -1, true, false}, {-1, doEQ, -1, true, false},
      {-1, doLT, 5, true, false},  {-1, doGE, 5, true, false},  {-1, doEQ, 5, false, false},
      {-1, doNE, 5, false, true},  {-1, doEQ, -1, false, true}, {-1, doLT, 5, false, true},
      {5, doGT, -1, false, true},  {-1, doGE, -1, false, true}, {-1, doNE, -1, false, false},
  };
  for (const TTruthCase& c : cases) {
    TADLExprNodeComparison node(nullptr, c.Op, Operand(c.Left), Operand(c.Right), c.ThreeValued, true, false);
    EXPECT_EQ(node.GetBooleanValue(), c.Expected)
        << c.Left << " " << DataOperatorToStr(c.Op) << " " << c.Right << " 3VL=" << c.ThreeValued;
    const TADLVariant* value = node.GetDataValue();
    // The unknown outcome of three-valued logic is delivered as false, not as a NULL, so callers
    // can use AsBoolean directly.
    EXPECT_FALSE(value->IsNull());
    EXPECT_EQ(value->AsBoolean(), c.Expected);
    node.CheckInvariants();
  }
}

TEST(ComparisonNode, IsNullForms) {
  for (bool threeValued : {true, false}) {
    // These operators take one operand, so the second is null. Their answer is the same under both
    // logics, unlike an equality with NULL.
    TADLExprNodeComparison isNull(nullptr, doISNULL, Null(), nullptr, threeValued, true, false);
    EXPECT_TRUE(isNull.GetBooleanValue());
    TADLExprNodeComparison isNotNull(nullptr, doISNOTNULL, Int(1), nullptr, threeValued, true, false);
    EXPECT_TRUE(isNotNull.GetBooleanValue());
  }
}

TEST(ComparisonNode, UnknownOperatorRaises) {
  TADLExprNodeComparison node(nullptr, doADD, Int(1), Int(2), true, true, false);
  // As with other node kinds, the operator is checked on evaluation and not in the constructor.
  const EADLException e = RaisedBy([&] { node.GetBooleanValue(); });
  EXPECT_EQ(e.NativeError(), 12383);
  EXPECT_NE(e.Message().find(u"Unknown operator: '+'"), std::u16string::npos);
}

TEST(ComparisonNode, CaseAndPartialKey) {
  // The last two flags are case insensitivity and partial key; the one before them selects
  // three-valued logic.
  TADLExprNodeComparison insensitive(nullptr, doEQ, Str("abc"), Str("ABC"), true, true, false);
  EXPECT_TRUE(insensitive.GetBooleanValue());
  TADLExprNodeComparison sensitive(nullptr, doEQ, Str("abc"), Str("ABC"), true, false, false);
  EXPECT_FALSE(sensitive.GetBooleanValue());
  // Without a column first, an equality compares its operands swapped: the
  // prefix is the first operand as written.
  TADLExprNodeComparison prefix(nullptr, doEQ, Str("abc"), Str("abcdef"), true, false, true);
  EXPECT_TRUE(prefix.GetBooleanValue());
  TADLExprNodeComparison longer(nullptr, doEQ, Str("abcdef"), Str("abc"), true, false, true);
  // The prefix rule runs one way: "abcdef" does not begin "abc", so a longer first operand fails.
  EXPECT_FALSE(longer.GetBooleanValue());
}

// For tests that need columns: they write values into FBuffer, and the Field nodes read them from
// there.
class ComparisonOnTable : public NodeTest {};

TEST_F(ComparisonOnTable, EqualityPutsTheColumnFirst) {
  SetInteger(FBuffer, N, 5);
  TADLExprNodeComparison eq(nullptr, doEQ, Int(5), Field(u"N"), true, true, false);
  // The children stay in written order; only the evaluation order changes, so Node1 points at the
  // second child.
  EXPECT_EQ(eq.Node1(), eq.Child(1));
  EXPECT_EQ(eq.GetFieldNode(), eq.Child(1));
  EXPECT_EQ(eq.GetParameterNode(), eq.Child(0));
  EXPECT_TRUE(eq.GetBooleanValue());
  TADLExprNodeComparison lt(nullptr, doLT, Int(4), Field(u"N"), true, true, false);
  // Only symmetric operators can be swapped as they are. Exchanging the sides here without
  // mirroring the operator would turn 4 < N into N < 4, which is false for N = 5.
  EXPECT_EQ(lt.Node1(), lt.Child(0));  // evaluated as written: 4 < N
  EXPECT_TRUE(lt.GetBooleanValue());
  eq.CheckInvariants();
  lt.CheckInvariants();

  TADLExprNode* node1 = nullptr;
  TADLExprNode* node2 = nullptr;
  // The cast relies on the check above that Node1 is the column.
  auto* column = static_cast<TADLExprNodeField*>(eq.Node1());
  // Finds the equality by the checksum of the column's name, then hands back the column in node1
  // and the other operand in node2, whichever way round they were written.
  EXPECT_EQ(eq.FindComaprisonEQWithField(column->FieldNameCRC(), node1, node2), &eq);
  EXPECT_EQ(node1, eq.Child(1));
  EXPECT_EQ(node2, eq.Child(0));
  // One more than the real checksum cannot match, so the result is null.
  EXPECT_EQ(eq.FindComaprisonEQWithField(column->FieldNameCRC() + 1, node1, node2), nullptr);
}

TEST_F(ComparisonOnTable, CopiesCompareInTheSameOrder) {
  SetInteger(FBuffer, N, 5);
  TADLExprNodeComparison eq(nullptr, doEQ, Int(5), Field(u"N"), true, true, false);
  TNode copy = eq.MakeCopy(nullptr);
  auto& comparison = static_cast<TADLExprNodeComparison&>(*copy);
  // The swap must refer to the copy's own child. A pointer carried over from the source would
  // dangle once the source is gone.
  EXPECT_EQ(comparison.Node1(), comparison.Child(1));
  EXPECT_TRUE(comparison.TrueFalseNullLogic());
  EXPECT_TRUE(comparison.GetBooleanValue());
  copy->CheckInvariants();
}

TEST_F(ComparisonOnTable, WideConstantAgainstAnsiColumnBecomesVarchar) {
  TADLExprNodeComparison node(nullptr, doEQ, Field(u"S"), WideStr(u"ab"), true, true, false);
  // The constant is converted in place to the column's narrow type; against the wide column below
  // it stays wide.
  node.AdjustConstantTypes();
  EXPECT_EQ(node.Child(1)->Value().DataType(), bftVarchar);
  TADLExprNodeComparison wide(nullptr, doEQ, Field(u"W"), WideStr(u"ab"), true, true, false);
  wide.AdjustConstantTypes();
  EXPECT_EQ(wide.Child(1)->Value().DataType(), bftWideVarchar);
}

TEST_F(ComparisonOnTable, IncompatibleEquality) {
  TADLExprNodeComparison tooLong(nullptr, doEQ, Field(u"S"), Str("abcdef"), true, true, false);
  // A six-character constant cannot equal what the column S is able to hold, so the equality is
  // known to fail without reading a row. The same constant under <> is no such case, and a NULL
  // has no length to exceed.
  EXPECT_TRUE(tooLong.IsIncompatible());
  TADLExprNodeComparison fits(nullptr, doEQ, Field(u"S"), Str("abc"), true, true, false);
  EXPECT_FALSE(fits.IsIncompatible());
  TADLExprNodeComparison notEqual(nullptr, doNE, Field(u"S"), Str("abcdef"), true, true, false);
  EXPECT_FALSE(notEqual.IsIncompatible());
  TADLExprNodeComparison null(nullptr, doEQ, Field(u"S"), Null(), true, true, false);
  EXPECT_FALSE(null.IsIncompatible());
}

// An index on one column, ascending or descending.
std::unique_ptr<TADLIndexDef> IndexOn(std::u16string_view column, bool descending, bool caseInsensitive = true) {
  auto index = std::make_unique<TADLIndexDef>();
  index->SetName(u"I");
  // An arbitrary number that the scan tests look for again in the condition's IndexID.
  index->SetObjectID(33);
  // The column has to exist before the calls below can fill it in.
  index->SetColumnCount(1);
  index->GetIndexColumn(0).SetFieldName(column);
  index->GetIndexColumn(0).SetDescending(descending);
  index->GetIndexColumn(0).SetCaseInsensitive(caseInsensitive);
  return index;
}

TEST_F(ComparisonOnTable, ScanConditionDirections) {
  // Two reversals decide the direction: a constant written first mirrors the operator, and a
  // descending index mirrors it again. So 5 <= N means N >= 5, and on a descending index that
  // becomes scLowerEqual. Equality is untouched by either.
  struct TCase {
    TADLDataOperator Op;
    bool ColumnFirst;
    bool Descending;
    TADLSearchCondition Expected;
  } cases[] = {
      {doEQ, true, false, scEqual},         {doEQ, false, true, scEqual},
      {doGT, true, false, scGreater},       {doGT, true, true, scLower},
      {doLT, true, false, scLower},         {doLT, true, true, scGreater},
      {doGE, true, false, scGreaterEqual},  {doGE, true, true, scLowerEqual},
      {doLE, true, false, scLowerEqual},    {doLE, true, true, scGreaterEqual},
      {doLT, false, false, scGreater},      {doLT, false, true, scLower},  // 5 < N: N > 5
      {doGE, false, false, scLowerEqual},   {doLE, false, true, scLowerEqual},
  };
  for (const TCase& c : cases) {
    TNode column = Field(u"N");
    TNode key = Int(5);
    // Both choices test the same flag, so the column and the key are each moved exactly once.
    TADLExprNodeComparison node(nullptr, c.Op, c.ColumnFirst ? std::move(column) : std::move(key),
                                c.ColumnFirst ? std::move(key) : std::move(column), true, true, false);
    // The index spells the column "n" while the node says "N", so the match has to ignore case.
    const auto index = IndexOn(u"n", c.Descending);
    ASSERT_TRUE(node.CanUseIndex(*index));
    TADLScanSearchConditionArray conditions;
    TADLExtractedConditions extracted;
    node.AddAsIndexScanCondition(conditions, *index, extracted, nullptr);
    // Stops the test here if nothing was added, since the next line dereferences the first item.
    ASSERT_EQ(conditions.Count, 1);
    const TADLScanSearchCondition& condition = *conditions.Items[0];
    EXPECT_EQ(condition.Condition, c.Expected) << DataOperatorToStr(c.Op) << c.ColumnFirst << c.Descending;
    EXPECT_EQ(condition.KeyFieldCount, 1);
    EXPECT_EQ(condition.IndexID, 33);
    // A condition that works through a key carries no expression.
    EXPECT_EQ(condition.Expression, nullptr);
    ASSERT_EQ(extracted.size(), 1u);
    // The extracted list ties the condition back to the node it came from and shares its key
    // buffer.
    EXPECT_EQ(extracted[0].Node, &node);
    EXPECT_EQ(extracted[0].KeyRecordBuffer, condition.KeyRecordBuffer);
    TADLVariant keyValue;
    // The key is stored as a record in the table's layout, so the cursor is pointed at it for a
    // moment and the column is read as from a row.
    FCursor.SetCurrentRecordBuffer(condition.KeyRecordBuffer);
    FCursor.GetFieldValue(keyValue, N, true, true);
    // Puts the cursor back on the fixture's row; otherwise it would stay on this case's key
    // record.
    FCursor.SetCurrentRecordBuffer(FBuffer);
    EXPECT_EQ(keyValue.AsInteger(), 5);
  }
}

TEST_F(ComparisonOnTable, IndexRefusals) {
  const auto index = IndexOn(u"N", false);
  // Inequality matches values on both sides of the key, which no single start or end of a scan
  // describes.
  TADLExprNodeComparison notEqual(nullptr, doNE, Field(u"N"), Int(5), true, true, false);
  EXPECT_FALSE(notEqual.CanUseIndex(*index));
  TADLExprNodeComparison partial(nullptr, doEQ, Field(u"N"), Int(5), true, true, true);
  EXPECT_FALSE(partial.CanUseIndex(*index));
  TADLExprNodeComparison otherColumn(nullptr, doEQ, Field(u"D"), Int(5), true, true, false);
  EXPECT_FALSE(otherColumn.CanUseIndex(*index));
  // With a column on either side there is no constant to build a key from.
  TADLExprNodeComparison twoColumns(nullptr, doEQ, Field(u"N"), Field(u"D"), true, true, false);
  EXPECT_FALSE(twoColumns.CanUseIndex(*index));
  // A string column whose case sensitivity differs from the index's.
  const auto caseSensitive = IndexOn(u"S", false, false);
  TADLExprNodeComparison insensitive(nullptr, doEQ, Field(u"S"), Str("ab"), true, true, false);
  EXPECT_FALSE(insensitive.CanUseIndex(*caseSensitive));
  // Same column and index as before; only the case flag now agrees with the index, and that is
  // enough to accept it.
  TADLExprNodeComparison sensitive(nullptr, doEQ, Field(u"S"), Str("ab"), true, false, false);
  EXPECT_TRUE(sensitive.CanUseIndex(*caseSensitive));
  TADLIndexDef noColumns;
  EXPECT_FALSE(sensitive.CanUseIndex(noColumns));
  TADLScanSearchConditionArray conditions;
  TADLExtractedConditions extracted;
  // Here the condition is requested without a successful CanUseIndex, and the misuse raises
  // instead of adding something. An index without columns, an unbound column and a pair of columns
  // have codes of their own.
  EXPECT_EQ(CodeOf([&] { sensitive.AddAsIndexScanCondition(conditions, noColumns, extracted, nullptr); }), 20057);
  TADLExprNodeComparison unbound(nullptr, doEQ,
                                 std::make_unique<TADLExprNodeField>(nullptr, nullptr, u"N", u""), Int(1), true,
                                 true, false);
  EXPECT_EQ(CodeOf([&] { unbound.AddAsIndexScanCondition(conditions, *index, extracted, nullptr); }), 20054);
  EXPECT_EQ(CodeOf([&] { twoColumns.AddAsIndexScanCondition(conditions, *index, extracted, nullptr); }), 20055);
  // The failed calls left nothing half added.
  EXPECT_EQ(conditions.Count, 0);
}

TEST_F(ComparisonOnTable, JoinCondition) {
  TFakeAO left, right;
  left.Fields = {{u"A", u"X", aftInteger, 0, 1}};
  right.Fields = {{u"B", u"Y", aftInteger, 0, 1}};
  auto x = std::make_unique<TADLExprNodeField>(nullptr, nullptr, u"X", u"");
  auto y = std::make_unique<TADLExprNodeField>(nullptr, nullptr, u"Y", u"");
  TADLExprNodeComparison join(nullptr, doEQ, std::move(x), std::move(y), true, true, false);
  // The columns are not bound to a cursor; each name is looked up in the two sources, X in the
  // left and Y in the right.
  EXPECT_TRUE(join.IsJoinCondition(&left, &right));
  TFakeAO empty;
  // The right source lacks Y, so the comparison no longer links the two.
  EXPECT_FALSE(join.IsJoinCondition(&left, &empty));
  TADLExprNodeComparison constant(nullptr, doEQ, std::make_unique<TADLExprNodeField>(nullptr, nullptr, u"X", u""),
                                  Int(1), true, true, false);
  EXPECT_FALSE(constant.IsJoinCondition(&left, &right));
}

// Evaluating a bound comparison over record buffers asks the engine's memory
// manager for nothing: the column's value points into the buffer.
TEST_F(ComparisonOnTable, EvaluationAllocatesNothingPerRow) {
  uint8_t* other = NewBuffer();
  SetInteger(FBuffer, N, 7);
  SetInteger(other, N, 3);
  SetString(FBuffer, S, "ab");
  SetString(other, S, "cd");
  TADLExprNodeComparison number(nullptr, doGT, Field(u"N"), Int(5), true, true, false);
  TADLExprNodeComparison text(nullptr, doEQ, Field(u"S"), Str("ab"), true, true, false);
  // One evaluation of each node before counting keeps any first-time allocation out of the
  // measurement.
  number.GetBooleanValue();
  text.GetBooleanValue();
  // All three counters are added up, so a request of any of these kinds would show.
  const int64_t before = EngineMemoryManager->GetMemCallCount() + EngineMemoryManager->AllocMemCallCount() +
                         EngineMemoryManager->ReallocMemCallCount();
  int trues = 0;
  for (int row = 0; row < 100; ++row) {
    uint8_t* buffer = row % 2 == 0 ? FBuffer : other;
    number.AssignCursorBuffer(buffer);
    text.AssignCursorBuffer(buffer);
    // Even rows satisfy both nodes (7 > 5 and "ab" equal to "ab") and odd rows satisfy neither, so
    // 100 rows give 50 * 2 = 100.
    trues += number.GetBooleanValue() + text.GetBooleanValue();
  }
  const int64_t after = EngineMemoryManager->GetMemCallCount() + EngineMemoryManager->AllocMemCallCount() +
                        EngineMemoryManager->ReallocMemCallCount();
  EXPECT_EQ(trues, 100);
  EXPECT_EQ(after, before);
}

TEST(ScanSearchConditionArray, AddAndDelete) {
  TADLScanSearchConditionArray conditions;
  // A default condition has no index and no key fields, which AddCondition refuses.
  TADLScanSearchCondition invalid;
  const EADLException e = RaisedBy([&] { conditions.AddCondition(invalid); });
  EXPECT_EQ(e.NativeError(), 10388);
  EXPECT_NE(e.Message().find(u"Invalid scan condition - indexID = -1, count = 0"), std::u16string::npos);
  // An expression entry needs no index or key; it is marked by scNone, and even a null expression
  // takes a slot.
  conditions.AddExpression(nullptr);
  EXPECT_EQ(conditions.Items[0]->Condition, scNone);
  TADLScanSearchCondition key;
  key.Condition = scGreater;
  key.IndexID = 4;
  key.KeyFieldCount = 1;
  conditions.AddCondition(key);
  ASSERT_EQ(conditions.Count, 2);
  EXPECT_EQ(conditions.Items[1]->IndexID, 4);
  // The array keeps its own copy, so the local key can change or go out of scope afterwards.
  EXPECT_NE(conditions.Items[1].get(), &key);
  // Valid positions run from 0 to Count - 1, so 2 is one past the end of two items.
  const EADLException past = RaisedBy([&] { conditions.Delete(2); });
  EXPECT_EQ(past.NativeError(), 10413);
  EXPECT_NE(past.Message().find(u"ItemNo = 2, ItemCount = 2"), std::u16string::npos);
  // Empties the slot but leaves Count at 2, to reach the separate error for a position in range
  // that holds nothing.
  conditions.Items[0].reset();
  EXPECT_EQ(CodeOf([&] { conditions.Delete(0); }), 10414);
  // The failed deletions removed nothing, so position 1 is still valid. Count and the size of
  // Items must shrink together.
  conditions.Delete(1);
  EXPECT_EQ(conditions.Count, 1);
  EXPECT_EQ(conditions.Items.size(), 1u);
}

}  // namespace
}  // namespace adl::test
