// The expression parser on any filter text: a parsed tree keeps its
// invariants, and a copy of it (through the expression's Assign) has the
// same shape. The errors of the lexer and the parser are caught. Parsed over
// a table of every column kind, the filter answers alike on each row
// whether the tree or its compiled program evaluates it.
#include <string>

#include "engine/core/error/exception.h"
#include "engine/expr/expression/expression.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "support/filter_evaluators.h"

namespace fuzz {

namespace {

bool SameShape(const adl::TADLExprNode* a, const adl::TADLExprNode* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (std::string(a->ClassName()) != b->ClassName() || a->Operator() != b->Operator() ||
      a->ChildrenCount() != b->ChildrenCount())
    return false;
  for (int32_t i = 0; i < a->ChildrenCount(); ++i)
    if (!SameShape(a->Child(i), b->Child(i))) return false;
  return true;
}

}  // namespace

int FuzzExpressionParser(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const std::u16string filter = input.WideText();
  adl::TADLExpression expression(nullptr, nullptr);
  expression.SetTrueFalseNullLogic((options & 1) != 0);
  try {
    expression.ParseForFilter(nullptr, filter, (options & 2) != 0, (options & 4) != 0);
  } catch (const adl::EADLException&) {
    FuzzCheck(expression.IsEmpty(), "a failed parse leaves no tree");
    return 0;
  }
  expression.CheckInvariants();
  adl::TADLExpression copy(nullptr, nullptr);
  copy.Assign(expression, true);
  copy.CheckInvariants();
  FuzzCheck(SameShape(copy.RootExprNode(), expression.RootExprNode()), "the copy has the same shape");
  adl::test::TFilterEvaluators evaluators;
  const adl::test::TFilterOptions evaluation{(options & 1) != 0, (options & 2) != 0, (options & 4) != 0};
  FuzzCheck(evaluators.Mismatch(filter, evaluation).empty(), "the compiled filter answers as the tree");
  return 0;
}

}  // namespace fuzz
