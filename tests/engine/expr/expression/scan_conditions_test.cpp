// Index comparisons lifted out of a search's expressions and put back.
#include "engine/expr/expression/scan_conditions.h"

#include <gtest/gtest.h>

#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/system/memory_manager.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/logical_node.h"
#include "support/fake_cursor.h"
#include "support/raised_error.h"
#include "support/tree_printer.h"

namespace adl::test {
namespace {

// Table T: A integer, B integer, S string(10); an index on A (object id 7)
// and one on S (object id 8, case-sensitive).
class ScanConditionsTest : public ::testing::Test {
protected:
  enum { A, B, S };

  void SetUp() override {
    auto table = std::make_unique<TFakeTable>();
    AddField(table->Fields, u"A", aftInteger, 0);
    AddField(table->Fields, u"B", aftInteger, 0);
    AddField(table->Fields, u"S", aftString, 10);
    FSession.Tables[u"T"] = std::move(table);
    FCursor.SetTableName(u"T");
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    AddIndex(u"A", 7);
    AddIndex(u"S", 8);
    // The cursor's first record buffer brings a lasting work buffer along.
    FBuffer = FCursor.AllocateRecordBuffer();
  }
  void TearDown() override { FCursor.FreeRecordBuffer(FBuffer); }

  static void AddField(TADLFieldDefs& defs, std::u16string_view name, TADLAdvancedFieldType type, int32_t size) {
    TADLFieldDef* field = defs.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
  }
  void AddIndex(std::u16string_view column, int32_t objectID) {
    TADLIndexDef* index = FIndexes.AddCreated();
    index->SetObjectID(objectID);
    index->SetColumnCount(1);
    index->GetIndexColumn(0).SetFieldName(column);
    index->GetIndexColumn(0).SetCaseInsensitive(false);
  }
  std::unique_ptr<TADLExpression> Parse(std::u16string_view filter) {
    auto expression = std::make_unique<TADLExpression>(&FSession, nullptr);
    expression->ParseForFilter(&FCursor, filter, false, false);
    return expression;
  }
  // The key value of a key condition's buffer, "NULL" for none.
  std::string KeyOf(const TADLScanSearchCondition& condition, int32_t fieldNo) {
    FCursor.SetCurrentRecordBuffer(condition.KeyRecordBuffer);
    TADLVariant value;
    FCursor.GetFieldValue(value, fieldNo, true, true);
    FCursor.SetCurrentRecordBuffer(nullptr);
    return value.IsNull() ? "NULL" : value.AsString();
  }

  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  TADLIndexDefs FIndexes;
  uint8_t* FBuffer = nullptr;
};

std::string Print(const TADLExpression& expression) { return PrintTree(expression.RootExprNode()); }

// Each filter: what is left of it after the extraction, the key conditions
// made (search condition, index, key), and the exact tree after the return.
// A filter its key conditions answer whole (one comparison or IS NULL) stays
// as it is and leaves the array; a LIKE stays in it, to test each record.
TEST_F(ScanConditionsTest, ExtractionAndReturnRestoreTheExpression) {
  struct TKey {
    TADLSearchCondition Condition;
    int32_t IndexID;
    int32_t FieldNo;
    std::string Key;
    // A comparison holds for no NULL; IS NULL holds for the NULL keys.
    bool SkipsNullKeys = true;
  };
  struct TCase {
    std::u16string_view Filter;
    std::string Left;
    std::vector<TKey> Keys;
    bool AnsweredWhole = false;
  } cases[] = {
      {u"A = 1 AND B > 2", "(AND (> B 2))", {{scEqual, 7, A, "1"}}},
      {u"A = 1", "(= A 1)", {{scEqual, 7, A, "1"}}, true},
      {u"5 > A", "(> 5 A)", {{scLower, 7, A, "5"}}, true},
      {u"B = 1", "(= B 1)", {}},
      {u"B > 2 AND 5 > A", "(AND (> B 2))", {{scLower, 7, A, "5"}}},
      // Conjuncts that indexes answer each whole stay in the tree.
      {u"A >= 1 AND A < 9", "(AND (>= A 1) (< A 9))", {{scGreaterEqual, 7, A, "1"}, {scLower, 7, A, "9"}}, true},
      {u"S = 'x' AND A = 1", "(AND (= S 'x') (= A 1))", {{scEqual, 8, S, "x"}, {scEqual, 7, A, "1"}}, true},
      {u"A = 1 AND S = ''", "(AND (= A 1) (IS NULL S))", {{scEqual, 7, A, "1"}, {scEqual, 8, S, "NULL", false}},
       true},
      {u"B = 1 AND S = 'x' AND B < 3 AND A <= 4",
       "(AND (= B 1) (< B 3))",
       {{scEqual, 8, S, "x"}, {scLowerEqual, 7, A, "4"}}},
      {u"B = 2 OR A = 1", "(OR (= B 2) (= A 1))", {}},
      {u"A <> 1 AND B = A", "(AND (<> A 1) (= B A))", {}},
      // A LIKE's range bounds the scan; the LIKE stays to test each record.
      {u"LOWER(S) LIKE 'ab%'", "(LIKE (LOWER S) 'ab%')", {{scGreaterEqual, 8, S, "ab"}, {scLower, 8, S, "ac"}}},
      {u"A = 1 AND UPPER(S) LIKE 'FIX%'",
       "(AND (LIKE (UPPER S) 'FIX%'))",
       {{scEqual, 7, A, "1"}, {scGreaterEqual, 8, S, "f"}, {scLower, 8, S, "g"}}},
      {u"S LIKE 'Zz%'", "(LIKE S 'Zz%')", {{scGreaterEqual, 8, S, "zz"}}},
      {u"S LIKE 'abcdefghijz%'", "(LIKE S 'abcdefghijz%')",
       {{scGreaterEqual, 8, S, "abcdefghij"}, {scLower, 8, S, "abcdefghik"}}},
      {u"S NOT LIKE 'ab%' AND S LIKE '%ab' AND LOWER(S) LIKE 'Ab%'",
       "(AND (NOT LIKE S 'ab%') (LIKE S '%ab') (LIKE (LOWER S) 'Ab%'))", {}},
      // An empty text is stored as NULL: "= ''" is IS NULL, which the NULL
      // keys answer whole. Its negation and IN are left to the records; a
      // comparison with NULL stays one, whose NULL key finds nothing.
      {u"S = ''", "(IS NULL S)", {{scEqual, 8, S, "NULL", false}}, true},
      {u"B = 1 AND A IS NULL AND S = ''",
       "(AND (= B 1))",
       {{scEqual, 7, A, "NULL", false}, {scEqual, 8, S, "NULL", false}}},
      {u"S <> '' AND B IS NULL AND S IN ('') AND '' = S",
       "(AND (IS NOT NULL S) (IS NULL B) (IN S NULL))",
       {{scEqual, 8, S, "NULL"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToAnsi(c.Filter));
    auto expression = Parse(c.Filter);
    const std::string original = Print(*expression);
    const int64_t blocks = EngineMemoryManager->BlockCount();
    TADLScanSearchConditionArray conditions;
    conditions.AddExpression(expression.get());
    TADLExtractedConditions extracted;
    ExtractConditionsFromExpressions(conditions, FIndexes, extracted);

    EXPECT_EQ(Print(*expression), c.Left);
    expression->CheckInvariants();
    const std::size_t first = c.AnsweredWhole ? 0 : 1;
    ASSERT_EQ(conditions.Count, static_cast<int32_t>(first + c.Keys.size()));
    EXPECT_EQ(conditions.Items[0]->Expression, c.AnsweredWhole ? nullptr : expression.get());
    for (std::size_t k = 0; k < c.Keys.size(); ++k) {
      const TADLScanSearchCondition& condition = *conditions.Items[first + k];
      EXPECT_EQ(condition.Condition, c.Keys[k].Condition);
      EXPECT_EQ(condition.SkipsNullKeys, c.Keys[k].SkipsNullKeys);
      EXPECT_EQ(condition.IndexID, c.Keys[k].IndexID);
      EXPECT_EQ(condition.KeyFieldCount, 1);
      EXPECT_EQ(condition.Expression, nullptr);
      EXPECT_EQ(KeyOf(condition, c.Keys[k].FieldNo), c.Keys[k].Key);
      EXPECT_EQ(extracted[k].KeyRecordBuffer, condition.KeyRecordBuffer);
    }

    ReturnConditionsToExpressions(extracted);
    EXPECT_EQ(Print(*expression), original);
    expression->CheckInvariants();
    EXPECT_EQ(EngineMemoryManager->BlockCount(), blocks);  // every key buffer is freed
  }
}

// One LIKE extracted search after search, as a filtered table's key lookups
// extract it: the range is that of the pattern's text at each search, also
// after the text changed in between.
TEST_F(ScanConditionsTest, ARepeatedExtractionFollowsThePatternsText) {
  auto expression = Parse(u"S LIKE 'ab%'");
  TADLVariant& pattern = expression->RootExprNode()->Child(1)->Value();
  const struct {
    const char* Pattern;
    std::vector<std::string> Keys;
  } searches[] = {{"ab%", {"ab", "ac"}}, {"ab%", {"ab", "ac"}}, {"cd%", {"cd", "ce"}},
                  {"%cd", {}},           {"x_y%", {"x", "y"}}, {"ab%", {"ab", "ac"}}};
  for (const auto& search : searches) {
    SCOPED_TRACE(search.Pattern);
    pattern.SetAsString(search.Pattern);
    TADLScanSearchConditionArray conditions;
    conditions.AddExpression(expression.get());
    TADLScanConditionsExtraction extraction(conditions, FIndexes);
    ASSERT_EQ(conditions.Count, 1 + static_cast<int32_t>(search.Keys.size()));
    for (std::size_t k = 0; k < search.Keys.size(); ++k)
      EXPECT_EQ(KeyOf(*conditions.Items[k + 1], S), search.Keys[k]);
    extraction.Return();
  }
}

// Several expressions in one array (a search expression and filters): each
// gives up its own comparisons, the key conditions appended on the way are
// not visited again, and each gets its own back. One answered whole leaves
// the array, the key conditions keeping the order of their expressions.
TEST_F(ScanConditionsTest, SeveralExpressionsInOneArray) {
  auto search = Parse(u"A = 3 AND B > 0");
  auto filter = Parse(u"B = 1 AND S = 'y'");
  auto whole = Parse(u"S = 'z'");
  const int64_t blocks = EngineMemoryManager->BlockCount();
  TADLScanSearchConditionArray conditions;
  conditions.AddExpression(whole.get());
  conditions.AddExpression(search.get());
  conditions.AddExpression(filter.get());
  {
    TADLScanConditionsExtraction extraction(conditions, FIndexes);
    EXPECT_EQ(Print(*whole), "(= S 'z')");
    EXPECT_EQ(Print(*search), "(AND (> B 0))");
    EXPECT_EQ(Print(*filter), "(AND (= B 1))");
    ASSERT_EQ(conditions.Count, 5);
    EXPECT_EQ(conditions.Items[0]->Expression, search.get());
    EXPECT_EQ(conditions.Items[1]->Expression, filter.get());
    EXPECT_EQ(conditions.Items[2]->IndexID, 8);
    EXPECT_EQ(KeyOf(*conditions.Items[2], S), "z");
    EXPECT_EQ(conditions.Items[3]->IndexID, 7);
    EXPECT_EQ(conditions.Items[4]->IndexID, 8);
    EXPECT_EQ(KeyOf(*conditions.Items[4], S), "y");
    extraction.Return();
    EXPECT_EQ(Print(*search), "(AND (= A 3) (> B 0))");
    EXPECT_EQ(Print(*filter), "(AND (= B 1) (= S 'y'))");
    EXPECT_EQ(Print(*whole), "(= S 'z')");
    whole->CheckInvariants();
  }
  EXPECT_EQ(Print(*search), "(AND (= A 3) (> B 0))");  // returned once only
  EXPECT_EQ(EngineMemoryManager->BlockCount(), blocks);
}

// What the joins plan by: a comparison or LIKE an index serves. IS NULL
// bounds a search as well, but the plans leave it out.
TEST_F(ScanConditionsTest, IndexServedConjunctsForPlanning) {
  const struct {
    std::u16string_view Filter;
    bool Served;
  } cases[] = {{u"B = 1 AND S = 'x'", true}, {u"S LIKE 'ab%'", true}, {u"B = 1 OR A = 2", false},
               {u"S = ''", false},           {u"A IS NULL", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToAnsi(c.Filter));
    EXPECT_EQ(Parse(c.Filter)->HasIndexServedConjunct(FIndexes), c.Served);
  }
}

// The scan raises: the guard puts the comparisons back and frees their key
// buffers on the way out.
TEST_F(ScanConditionsTest, ConditionsComeBackWhenTheScanRaises) {
  auto expression = Parse(u"A = 1 AND B > 2");
  const int64_t blocks = EngineMemoryManager->BlockCount();
  TADLScanSearchConditionArray conditions;
  conditions.AddExpression(expression.get());
  const int32_t code = CodeOf([&] {
    TADLScanConditionsExtraction extraction(conditions, FIndexes);
    EXPECT_EQ(Print(*expression), "(AND (> B 2))");
    throw EADLException(20001, u"scan failed");
  });
  EXPECT_EQ(code, 20001);
  EXPECT_EQ(Print(*expression), "(AND (= A 1) (> B 2))");
  expression->CheckInvariants();
  EXPECT_EQ(EngineMemoryManager->BlockCount(), blocks);
}

// The extraction itself raises at its second comparison (a column bound to
// no cursor has no key buffer): the first, already recorded, is released
// and the expression stays whole.
TEST_F(ScanConditionsTest, AFailedExtractionLeavesTheExpressionWhole) {
  auto expression = Parse(u"A = 1 AND B > 2");
  auto unbound = std::make_unique<TADLExprNodeComparison>(
      expression.get(), doEQ, std::make_unique<TADLExprNodeField>(expression.get(), nullptr, u"A", u""),
      std::make_unique<TADLExprNodeConst>(expression.get(), false, false), true, false, false);
  unbound->Child(1)->Value().SetAsInteger(4);
  expression->RootExprNode()->AddChild(std::move(unbound));
  const std::string original = Print(*expression);
  const int64_t blocks = EngineMemoryManager->BlockCount();
  TADLScanSearchConditionArray conditions;
  conditions.AddExpression(expression.get());
  EXPECT_EQ(CodeOf([&] { TADLScanConditionsExtraction extraction(conditions, FIndexes); }), 20054);
  EXPECT_EQ(Print(*expression), original);
  EXPECT_EQ(EngineMemoryManager->BlockCount(), blocks);
}

// A record without expression, node or key buffer raises its own code; the
// sound records are returned all the same.
TEST_F(ScanConditionsTest, ReturnChecksEveryRecord) {
  struct TCase {
    bool Expression, Node, Buffer;
    int32_t Code;
  } cases[] = {{false, true, true, 20060}, {true, false, true, 20061}, {true, true, false, 20062}};
  for (const TCase& c : cases) {
    auto expression = Parse(u"A = 1 AND B > 2");
    TADLScanSearchConditionArray conditions;
    conditions.AddExpression(expression.get());
    TADLExtractedConditions extracted;
    ExtractConditionsFromExpressions(conditions, FIndexes, extracted);
    TADLExprNode* first = extracted[0].Node;
    extracted.emplace(extracted.begin(), c.Buffer ? FCursor.AllocateRecordBuffer() : nullptr,
                      c.Node ? first : nullptr, c.Expression ? expression.get() : nullptr);
    EXPECT_EQ(CodeOf([&] { ReturnConditionsToExpressions(extracted); }), c.Code);
    EXPECT_EQ(Print(*expression), "(AND (= A 1) (> B 2))");
    EXPECT_EQ(extracted[1].KeyRecordBuffer, nullptr);
  }
}

TEST_F(ScanConditionsTest, RemovingANodeNotInTheTreeRaises) {
  auto expression = Parse(u"A = 1 AND B > 2");
  auto stranger = Parse(u"A = 2 AND B > 1");
  TADLScanSearchConditionArray conditions;
  conditions.AddExpression(stranger.get());
  TADLExtractedConditions extracted;
  ExtractConditionsFromExpressions(conditions, FIndexes, extracted);
  // A record naming the wrong expression: its node is not among the
  // conjuncts there.
  TADLExprNode* node = extracted[0].DetachedNode.get();
  TADLExtractedConditions wrong;
  wrong.emplace_back(nullptr, node, expression.get());
  EXPECT_EQ(CodeOf([&] { expression->ExtractIndexScanConditions(TADLIndexDefs(), conditions, wrong); }), 20059);
  wrong.clear();
  ReturnConditionsToExpressions(extracted);
  EXPECT_EQ(Print(*stranger), "(AND (= A 2) (> B 1))");
}

}  // namespace
}  // namespace adl::test
