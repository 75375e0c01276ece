#include "engine/expr/node/logical_node.h"

#include <optional>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/like_pattern.h"
#include "engine/expr/expression/expression.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

bool IsNullOperand(const TADLVariant* value) { return value == nullptr || value->IsNull(); }

}  // namespace

bool InItemMatches(const TADLVariant* tested, const TADLVariant* item) {
  return !IsNullOperand(item) && tested->Compare(*item, false, false, false) == cmprEqual;
}

bool BetweenHolds(const TADLVariant* value, const TADLVariant* lower, const TADLVariant* upper,
                  bool caseInsensitive) {
  if (IsNullOperand(value) || IsNullOperand(lower) || IsNullOperand(upper)) return false;
  const TADLCompareResult low = value->Compare(*lower, false, caseInsensitive, false);
  const TADLCompareResult high = value->Compare(*upper, false, caseInsensitive, false);
  return (low == cmprEqual || low == cmprGreater) && (high == cmprEqual || high == cmprLower);
}

TADLExprNodeBoolean::~TADLExprNodeBoolean() = default;

void TADLExprNodeBoolean::SetIgnoreNodes(std::unique_ptr<TADLList> nodes) {
  FIgnoreNodes = std::move(nodes);
  // A compiled AND does not look at the list.
  if (LParentExpr != nullptr) LParentExpr->TreeChanged();
}

TADLVariant* TADLExprNodeBoolean::GetDataValue() {
  switch (FOperator) {
    case doNOT: {
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      if (IsNullOperand(operand))
        FValue.SetNull(bftLogical);
      else
        FValue.SetAsBoolean(!operand->AsBoolean());
      return &FValue;
    }
    case doAND:
    case doOR: {
      // AND starts true and stops at a false; OR starts false and stops at a
      // true; a NULL on the way makes the result NULL unless it stops.
      const bool stopAt = FOperator == doOR;
      bool sawNull = false;
      for (auto& child : Children) {
        if (!child) continue;
        const TADLVariant* operand = child->GetDataValue();
        if (IsNullOperand(operand)) {
          sawNull = true;
        } else if (operand->AsBoolean() == stopAt) {
          FValue.SetAsBoolean(stopAt);
          return &FValue;
        }
      }
      if (sawNull)
        FValue.SetNull(bftLogical);
      else
        FValue.SetAsBoolean(!stopAt);
      return &FValue;
    }
    default:
      FValue.SetAsBoolean(EvaluatePredicate());
      return &FValue;
  }
}

bool TADLExprNodeBoolean::GetBooleanValue() {
  switch (FOperator) {
    case doNOT:
      return !Children.at(0)->GetBooleanValue();
    case doAND:
      for (auto& child : Children) {
        if (!child || (FIgnoreNodes && FIgnoreNodes->IndexOf(child.get()) >= 0)) continue;
        if (!child->GetBooleanValue()) return false;
      }
      return true;
    case doOR:
      for (auto& child : Children)
        if (child && child->GetBooleanValue()) return true;
      return false;
    default:
      return EvaluatePredicate();
  }
}

bool TADLExprNodeBoolean::EvaluatePredicate() {
  switch (FOperator) {
    case doIN: return EvaluateIn();
    case doNOTIN: return !EvaluateIn();
    case doBETWEEN: return EvaluateBetween();
    case doNOTBETWEEN: return !EvaluateBetween();
    case doLIKE: return EvaluateLike();
    case doNOTLIKE: return !EvaluateLike();
    case doISNULL: return IsNullOperand(Children.at(0)->GetDataValue());
    case doISNOTNULL: return !IsNullOperand(Children.at(0)->GetDataValue());
    case doTRUE: case doFALSE: {
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      return !IsNullOperand(operand) && operand->AsBoolean() == (FOperator == doTRUE);
    }
    default:
      throw EADLException(30116, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  }
}

// Items compare case-sensitively whatever the node's flag; a NULL item
// never matches.
bool TADLExprNodeBoolean::EvaluateIn() {
  const TADLVariant* tested = Children.at(0)->GetDataValue();
  if (IsNullOperand(tested)) return false;
  for (std::size_t i = 1; i < Children.size(); ++i) {
    if (!Children[i]) continue;
    if (InItemMatches(tested, Children[i]->GetDataValue())) return true;
  }
  return false;
}

bool TADLExprNodeBoolean::EvaluateBetween() {
  const TADLVariant* value = Children.at(0)->GetDataValue();
  const TADLVariant* lower = Children.at(1)->GetDataValue();
  const TADLVariant* upper = Children.at(2)->GetDataValue();
  return BetweenHolds(value, lower, upper, FCaseInsensitive);
}

// The ESCAPE operand's first character, when given, makes the pattern
// character after it literal.
bool TADLExprNodeBoolean::EvaluateLike() {
  const TADLVariant* value = Children.at(0)->GetDataValue();
  const TADLVariant* pattern = Children.at(1)->GetDataValue();
  if (IsNullOperand(value) || IsNullOperand(pattern)) return false;
  const TADLVariant* escape = Children.size() > 2 && Children[2] ? Children[2]->GetDataValue() : nullptr;
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(value->DataType(), pattern->DataType());
  if (!IsStringFieldType(common)) throw EADLException(30120, msg::SNotStringArgument, {u"LIKE"});
  if (IsWideStringFieldType(common)) {
    std::optional<char16_t> escapeChar;
    if (!IsNullOperand(escape)) {
      const std::u16string text = escape->AsWideString();
      if (!text.empty()) escapeChar = text.front();
    }
    return MatchLikePatternW(value->AsWideString(), pattern->AsWideString(), FCaseInsensitive, escapeChar);
  }
  std::optional<char> escapeChar;
  if (!IsNullOperand(escape)) {
    const std::string text = escape->AsString();
    if (!text.empty()) escapeChar = text.front();
  }
  return MatchLikePattern(value->AsString(), pattern->AsString(), FCaseInsensitive, escapeChar);
}

TADLExprNode::TNodePtr TADLExprNodeBoolean::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeBoolean>(parentExpr, FCaseInsensitive, FPartialKey);
}

void TADLExprNodeBoolean::CheckOwnInvariants() const {
  switch (FOperator) {
    case doNOT: case doISNULL: case doISNOTNULL: case doTRUE: case doFALSE:
      ADL_ASSERT(Children.size() == 1);
      break;
    case doBETWEEN: case doNOTBETWEEN:
      ADL_ASSERT(Children.size() == 3);
      break;
    case doLIKE: case doNOTLIKE:
      ADL_ASSERT(Children.size() == 2 || Children.size() == 3);
      break;
    case doIN: case doNOTIN:
      ADL_ASSERT(!Children.empty());
      break;
    default:
      break;
  }
}

bool IsAndNode(const TADLExprNode* node) {
  return node != nullptr && node->Operator() == doAND && dynamic_cast<const TADLExprNodeBoolean*>(node) != nullptr;
}

}  // namespace adl
