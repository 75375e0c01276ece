// TADLExprNodeBoolean: NOT, AND, OR and the predicates IN, BETWEEN, LIKE and
// IS [NOT] NULL with their negations, and IS TRUE / IS FALSE (the operand
// is that truth value, not NULL). GetDataValue gives the three-valued
// result (NULL for an unknown NOT, AND or OR); GetBooleanValue the
// two-valued one, reading every operand as a condition (NULL is false). The
// predicates never give NULL: a NULL operand makes them false, and their
// negations true.
//
// Children: NOT the operand; AND, OR two or more conditions; IN the tested
// value then the items; BETWEEN the value, lower and upper bound; LIKE the
// value, the pattern and optionally the ESCAPE operand; IS NULL, IS TRUE and
// IS FALSE the operand.
#pragma once

#include <memory>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/text/like_pattern.h"
#include "engine/expr/node/expr_node.h"
#include "rtl/text/wide_text_buffer.h"

namespace adl {

// The rules of the predicates over evaluated operands (nullptr reads as
// NULL). An IN item matches a non-NULL tested value when it is equal,
// compared case-sensitively and never NULL.
bool InItemMatches(const TADLVariant* tested, const TADLVariant* item);
// value lies between lower and upper, both included; false when any is
// NULL.
bool BetweenHolds(const TADLVariant* value, const TADLVariant* lower, const TADLVariant* upper,
                  bool caseInsensitive);

class TADLExprNodeBoolean : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  ~TADLExprNodeBoolean() override;

  const char* ClassName() const override { return "TADLExprNodeBoolean"; }

  // 30116 "Unknown operator: '%s'" for an operator of another node.
  TADLVariant* GetDataValue() override;
  bool GetBooleanValue() override;
  TADLAdvancedFieldType GetDataType() override { return aftBoolean; }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;

  // Children an AND skips when evaluated as a condition (the nodes are not
  // owned); nullptr unless a caller sets it. Not copied by Assign.
  TADLList* IgnoreNodes() const { return FIgnoreNodes.get(); }
  void SetIgnoreNodes(std::unique_ptr<TADLList> nodes);

protected:
  void CheckOwnInvariants() const override;

private:
  bool EvaluateIn();
  bool EvaluateBetween();
  // LIKE's tested value, and how its characters are to be mapped.
  const TADLVariant* LikeOperand(TLikeTextCase& textCase);
  // 30120 "Not string argument in function '%s'" unless both are text.
  bool EvaluateLike();
  // The predicates and IS [NOT] NULL, which read the same in both logics.
  bool EvaluatePredicate();

  std::unique_ptr<TADLList> FIgnoreNodes;
  // LIKE's pattern as last taken apart and the room its texts are read
  // into, kept from row to row.
  struct TLikeState {
    TADLLikeMatcher Matcher;
    rtl::TWideTextBuffer Text;
  };
  std::unique_ptr<TLikeState> FLike;
};

// An AND of conditions: the conjunction whose children the executor takes
// apart.
bool IsAndNode(const TADLExprNode* node);

}  // namespace adl
