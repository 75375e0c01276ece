#include "engine/expr/compiled/filter_program.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/expr/expression/expression.h"
#include "engine/expr/node/logical_node.h"
#include "rtl/text/code_page.h"
#include "support/filter_cases.h"
#include "support/filter_evaluators.h"

namespace adl::test {
namespace {

TEST(FilterProgramTest, RandomFiltersAnswerAsTheTree) {
  TFilterEvaluators evaluators;
  TRandomFilter random(4711);
  for (int i = 0; i < 1500; ++i) {
    const std::string filter = random.Condition(3);
    const TFilterOptions options{.TrueFalseNullLogic = i % 2 == 0, .CaseInsensitive = i % 3 == 0,
                                 .PartialKey = i % 7 == 0};
    const std::string mismatch = evaluators.Mismatch(rtl::AnsiToWide(filter), options);
    ASSERT_EQ(mismatch, "") << filter << " (3VL " << options.TrueFalseNullLogic << ", ci "
                            << options.CaseInsensitive << ")";
  }
  // Most filters parse, and their rows come out true, false and raising.
  EXPECT_GT(evaluators.Parsed(), 1000);
  for (int32_t kind = 0; kind < 3; ++kind) EXPECT_GT(evaluators.Outcomes(kind), 1000) << kind;
}

// Cases of the typed steps and of the nodes that stay with the tree, each in
// both NULL logics and both case rules.
TEST(FilterProgramTest, FocusedCasesAnswerAsTheTree) {
  TFilterEvaluators evaluators;
  int32_t count = 0;
  for (const char16_t* filter : FocusedFilters())
    for (int options = 0; options < 4; ++options) {
      ++count;
      const TFilterOptions o{.TrueFalseNullLogic = (options & 1) != 0, .CaseInsensitive = (options & 2) != 0};
      EXPECT_EQ(evaluators.Mismatch(filter, o), "") << rtl::WideToAnsi(filter) << " options " << options;
    }
  EXPECT_EQ(evaluators.Parsed(), count);
}

TEST(FilterProgramTest, TheFiltersOfTheScanBenchmarksAreCompiledWhole) {
  TFilterEvaluators evaluators;
  for (const char16_t* filter : {u"N = 5 AND S LIKE 'x%' AND V + 1 > 10 AND W IS NOT NULL", u"N % 7 = 3"}) {
    TADLExpression expression(&evaluators.Session(), nullptr);
    expression.ParseForFilter(&evaluators.Cursor(), filter, false, false);
    for (uint8_t* row : {evaluators.Rows()[0], evaluators.Rows()[0]}) {
      expression.AssignCursorBuffer(row);
      EXPECT_FALSE(expression.GetResult());
    }
    ASSERT_NE(expression.Program(), nullptr);
    EXPECT_EQ(expression.Program()->TreeNodeCount(), 0) << rtl::WideToAnsi(filter);
    expression.Program()->CheckInvariants();
  }
}

// A parameter given a value of another type: the constants are adjusted to
// the column again and the program made anew, so that the answer follows.
TEST(FilterProgramTest, AParameterOfAnotherTypeIsAdjustedAndCompiledAgain) {
  TFilterEvaluators evaluators;
  TADLExpression expression(&evaluators.Session(), nullptr);
  ASSERT_TRUE(evaluators.Parse(expression, u"S = :Q", {}));
  TADLList parameters(0, 16, 1024);
  expression.ExtractAllParameterNodes(parameters);
  ASSERT_EQ(parameters.Count(), 1);
  TADLVariant& parameter = static_cast<TADLExprNode*>(parameters.GetItem(0))->Value();
  uint8_t* row = evaluators.Rows()[2];  // S = 'AB'
  const auto run = [&] {
    expression.AssignCursorBuffer(row);
    return expression.GetResult();
  };
  EXPECT_FALSE(run());
  EXPECT_FALSE(run());
  const TADLFilterProgram* first = expression.Program();
  ASSERT_NE(first, nullptr);
  parameter.Clear(bftUnknown);
  parameter.SetAsString("AB");
  EXPECT_TRUE(run());
  EXPECT_EQ(expression.Program(), first) << "the same type needs no new program";
  // A wide value that fits the ANSI code page: the comparison casts it to
  // 8-bit text again, as it does when bound.
  parameter.Clear(bftUnknown);
  parameter.SetAsWideString(u"AB");
  EXPECT_TRUE(run());
  EXPECT_EQ(parameter.DataType(), bftVarchar);
  parameter.Clear(bftUnknown);
  parameter.SetAsInteger(7);
  EXPECT_TRUE(run() == false);
  EXPECT_TRUE(run() == false);
  EXPECT_EQ(parameter.DataType(), bftSignedInt32);
}

TEST(FilterProgramTest, AChangedTreeIsCompiledAgain) {
  TFilterEvaluators evaluators;
  TADLExpression expression(&evaluators.Session(), nullptr);
  expression.ParseForFilter(&evaluators.Cursor(), u"N = 5 AND S LIKE 'x%'", false, false);
  expression.AssignCursorBuffer(evaluators.Rows()[0]);
  EXPECT_TRUE(expression.GetResult());
  // An AND told to skip a conjunct: the tree's own evaluation takes over.
  auto ignored = std::make_unique<TADLList>(0, 16, 1024);
  ignored->Add(expression.RootExprNode()->Child(0));
  static_cast<TADLExprNodeBoolean*>(expression.RootExprNode())->SetIgnoreNodes(std::move(ignored));
  expression.AssignCursorBuffer(evaluators.Rows()[6]);  // N = 1, S = 'x'
  EXPECT_TRUE(expression.GetResult());
  // A conjunct added through the expression.
  expression.ParseForFilter(&evaluators.Cursor(), u"N = 5", false, false);
  expression.AssignCursorBuffer(evaluators.Rows()[0]);
  EXPECT_TRUE(expression.GetResult());
  auto more = std::make_unique<TADLExpression>(&evaluators.Session(), nullptr);
  more->ParseForFilter(&evaluators.Cursor(), u"S LIKE 'q%'", false, false);
  expression.AddNode(more->ReleaseRootExprNode());
  expression.AssignCursorBuffer(evaluators.Rows()[0]);
  EXPECT_FALSE(expression.GetResult());
}

}  // namespace
}  // namespace adl::test
