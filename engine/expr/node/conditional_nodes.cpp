/*
 * Computes the SQL functions that pick one value out of several operands. A node owns its operands
 * in Children, evaluates them on demand and hands back a pointer to its own FValue, so a result
 * lasts only until the node is evaluated again. COALESCE and CASE share a lazily detected result
 * type and size, held in FBaseType, FType and FSize and copied along with the node. CASE finds its
 * operands purely by position, so its form flag and clause count must agree with the child list.
 */
#include "engine/expr/node/conditional_nodes.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/base/assert.h"

namespace adl {

// ---- ISNULL -----------------------------------------------------------------

TADLExprNodeIsNullFunction::TADLExprNodeIsNullFunction(TADLExpression* parentExpr, TADLDataOperator op,
                                                       TNodePtr node1, TNodePtr node2)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), true, false) {}

// One operand gives a Boolean that is never NULL. With two, the second operand is evaluated only
// when the first turns out NULL, so a type mismatch goes unnoticed until then.
TADLVariant* TADLExprNodeIsNullFunction::GetDataValue() {
  if (Children.size() == 1) {
    FValue.SetAsBoolean(IsNullValue(Children[0]->GetDataValue()));
  } else if (Children.size() == 2) {
    FValue.Assign(Children[0]->GetDataValue(), true);
    if (FValue.IsNull()) {
      // The declared types are looked up at the first NULL and kept for later evaluations.
      if (FType1 == aftUnknown) FType1 = Children[0]->GetDataType();
      if (FType2 == aftUnknown) FType2 = Children[1]->GetDataType();
      if (FType1 != FType2 && !(IsScalarAdvancedFieldType(FType1) && IsScalarAdvancedFieldType(FType2)))
        throw EADLException(11600, msg::STypesMismatch,
                            {u"ISNULL", static_cast<int32_t>(FType1), static_cast<int32_t>(FType2)});
      FValue.Assign(Children[1]->GetDataValue(), false);
      // The replacement takes the first operand's type, so the caller sees one type whichever
      // operand supplied the value.
      FValue.Cast(AdvancedFieldTypeToBaseFieldType(FType1));
    }
  }
  return &FValue;
}

TADLAdvancedFieldType TADLExprNodeIsNullFunction::GetDataType() {
  if (Children.size() == 1) return aftBoolean;
  return Children.size() == 2 ? TADLExprNode::GetDataType() : aftUnknown;
}

int32_t TADLExprNodeIsNullFunction::GetDataSize() {
  // Either operand may be the result, so the larger size is the one that fits both.
  return Children.size() == 2 ? std::max(Children[0]->GetDataSize(), Children[1]->GetDataSize()) : 0;
}

// A NULL in the first operand is replaced, so only the second can let a NULL through. The
// one-operand form yields a Boolean and reports false.
bool TADLExprNodeIsNullFunction::HasNullValues() {
  return Children.size() == 2 && Children[1]->HasNullValues();
}

TADLExprNode::TNodePtr TADLExprNodeIsNullFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeIsNullFunction>(parentExpr, doUNDEFINED, nullptr, nullptr);
}

void TADLExprNodeIsNullFunction::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  const auto& other = static_cast<const TADLExprNodeIsNullFunction&>(*source);
  FType1 = other.FType1;
  FType2 = other.FType2;
}

// ---- NULLIF -----------------------------------------------------------------

TADLExprNodeNullIfFunction::TADLExprNodeNullIfFunction(TADLExpression* parentExpr, TADLDataOperator op,
                                                       TNodePtr node1, TNodePtr node2)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), true, false) {}

TADLVariant* TADLExprNodeNullIfFunction::GetDataValue() {
  if (Children.size() != 2) return &FValue;
  FValue.Assign(Children[0]->GetDataValue(), true);
  const TADLVariant* other = Children[1]->GetDataValue();
  // The false argument selects the two-valued comparison, in which NULL equals NULL. NULLIF(5, 5)
  // becomes a NULL that keeps the type of the first value, while NULLIF(5, 7) stays 5.
  if (other != nullptr && FValue.Compare(*other, false, FCaseInsensitive, FPartialKey) == cmprEqual)
    FValue.SetNull(FValue.DataType());
  return &FValue;
}

TADLAdvancedFieldType TADLExprNodeNullIfFunction::GetDataType() {
  return Children.empty() ? aftUnknown : Children[0]->GetDataType();
}

int32_t TADLExprNodeNullIfFunction::GetDataSize() { return Children.empty() ? 0 : Children[0]->GetDataSize(); }

bool TADLExprNodeNullIfFunction::HasNullValues() { return !Children.empty() && Children[0]->HasNullValues(); }

TADLExprNode::TNodePtr TADLExprNodeNullIfFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeNullIfFunction>(parentExpr, doUNDEFINED, nullptr, nullptr);
}

// ---- Result type of COALESCE and CASE --------------------------------------

void TADLExprNodeVarcharResultFunction::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  const auto& other = static_cast<const TADLExprNodeVarcharResultFunction&>(*source);
  FBaseType = other.FBaseType;
  FType = other.FType;
  FSize = other.FSize;
}

TADLAdvancedFieldType TADLExprNodeVarcharResultFunction::GetDataType() {
  DetectResultType();
  return FType;
}

int32_t TADLExprNodeVarcharResultFunction::GetDataSize() {
  DetectResultType();
  return FSize;
}

// Answers for the current values by evaluating the whole node, so it costs as much as GetDataValue
// and overwrites FValue.
bool TADLExprNodeVarcharResultFunction::HasNullValues() { return GetDataValue()->IsNull(); }

bool TADLExprNodeVarcharResultFunction::IsExcludedFromResultType(int32_t) const { return false; }

void TADLExprNodeVarcharResultFunction::DetectResultType() {
  // A known type marks the detection as done. If every candidate was unknown, the next call runs
  // the loop again.
  if (FType != aftUnknown) return;
  FSize = 0;
  for (int32_t i = 0; i < ChildrenCount(); ++i) {
    TADLExprNode* child = Children[static_cast<std::size_t>(i)].get();
    if (child == nullptr || IsExcludedFromResultType(i)) continue;
    const TADLAdvancedFieldType a = child->GetDataType();
    const int32_t b = child->GetDataSize();
    if (FType == aftUnknown) {
      FType = a;
      FSize = b;
      continue;
    }
    // The size must be folded before the type, because the test needs the type of the candidates
    // seen so far. Character sizes 10 and 20 give 20; a pair with a non-character member resets
    // the size to 0.
    FSize = IsCharacterFieldType(FType) && IsCharacterFieldType(a) ? std::max(FSize, b) : 0;
    FType = GetCompatibleAdvancedFieldType(FType, a);
  }
  FBaseType = AdvancedFieldTypeToBaseFieldType(FType);
  // A character result still without a size, for instance after mixing text with a number, gets a
  // default so that callers have a usable length.
  if (IsCharacterFieldType(FType) && FSize == 0) FSize = 1024;
}

// ---- COALESCE ---------------------------------------------------------------

TADLExprNodeCoalesceFunction::TADLExprNodeCoalesceFunction(TADLExpression* parentExpr, std::vector<TNodePtr> nodes)
    : TADLExprNodeVarcharResultFunction(parentExpr, doUNDEFINED, true, false) {
  Children = std::move(nodes);
}

TADLVariant* TADLExprNodeCoalesceFunction::GetDataValue() {
  // FSize and FBaseType are used below, so they must be detected first.
  DetectResultType();
  const TADLVariant* last = nullptr;
  for (auto& child : Children) {
    if (!child) continue;
    last = child->GetDataValue();
    if (IsNullValue(last)) continue;
    // The length limit is set before the value is assigned. The value is then copied, so the cast
    // works on this node's own data.
    FValue.SetMaxStrLen(FSize);
    FValue.Assign(last, true);
    FValue.Cast(FBaseType);
    return &FValue;
  }
  // Reached when no argument had a value. The length limit is lifted, and the last argument's NULL
  // is passed on without a cast; with no arguments at all the result is cleared to FBaseType.
  FValue.SetMaxStrLen(0);
  if (last != nullptr)
    FValue.Assign(last, true);
  else
    FValue.Clear(FBaseType);
  return &FValue;
}

TADLExprNode::TNodePtr TADLExprNodeCoalesceFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeCoalesceFunction>(parentExpr, std::vector<TNodePtr>());
}

// ---- CASE -------------------------------------------------------------------

TADLExprNodeCase::TADLExprNodeCase(TADLExpression* parentExpr, bool simpleForm, int32_t numWhen,
                                   std::vector<TNodePtr> nodes)
    : TADLExprNodeVarcharResultFunction(parentExpr, doUNDEFINED, true, false),
      FSimpleForm(simpleForm),
      FNumWhen(numWhen) {
  Children = std::move(nodes);
  // Simple form with two clauses needs 1 + 2 * 2 = 5 children, so a sixth is the ELSE result. The
  // searched form needs 4, and a fifth is the ELSE.
  FElseExists = ChildrenCount() > 2 * numWhen + (simpleForm ? 1 : 0);
}

// Clauses are tried in order and evaluation stops at the first match, so later conditions and the
// results of unmatched clauses are not evaluated. The operand of the simple form is evaluated
// once, before the loop.
TADLVariant* TADLExprNodeCase::GetDataValue() {
  FValue.Clear(FBaseType);
  const int32_t first = FSimpleForm ? 1 : 0;
  const TADLVariant* operand = FSimpleForm ? Children.at(0)->GetDataValue() : nullptr;
  for (int32_t k = 0; k < FNumWhen; ++k) {
    // With two clauses the simple form has its WHEN values at 1 and 3 and results at 2 and 4; the
    // searched form has conditions at 0 and 2 and results at 1 and 3.
    TADLExprNode* when = Children.at(static_cast<std::size_t>(first + 2 * k)).get();
    bool matches;
    if (FSimpleForm) {
      const TADLVariant* value = when->GetDataValue();
      // This is the same two-valued comparison as in NULLIF, so a NULL operand matches a NULL WHEN
      // value.
      matches = operand != nullptr && value != nullptr &&
                operand->Compare(*value, false, FCaseInsensitive, false) == cmprEqual;
    } else {
      matches = when->GetBooleanValue();
    }
    if (matches) {
      FValue.Assign(Children.at(static_cast<std::size_t>(first + 2 * k + 1))->GetDataValue(), false);
      return &FValue;
    }
  }
  const std::size_t elsePosition = static_cast<std::size_t>(first + 2 * FNumWhen);
  // Without an ELSE child, FValue keeps the NULL it was cleared to at the start.
  if (elsePosition < Children.size() && Children[elsePosition])
    FValue.Assign(Children[elsePosition]->GetDataValue(), false);
  return &FValue;
}

TADLExprNode::TNodePtr TADLExprNodeCase::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeCase>(parentExpr, false, 0, std::vector<TNodePtr>());
}

void TADLExprNodeCase::Assign(const TADLExprNode* source) {
  TADLExprNodeVarcharResultFunction::Assign(source);
  const auto& other = static_cast<const TADLExprNodeCase&>(*source);
  FSimpleForm = other.FSimpleForm;
  FElseExists = other.FElseExists;
  FNumWhen = other.FNumWhen;
}

// With two clauses this excludes 1 and 3 in the simple form, 0 and 2 in the searched form. The
// upper bounds keep the ELSE result, at 5 or 4, among the candidates.
bool TADLExprNodeCase::IsExcludedFromResultType(int32_t index) const {
  if (FSimpleForm) return index % 2 == 1 && index <= 2 * FNumWhen;
  return index % 2 == 0 && index < 2 * FNumWhen;
}

void TADLExprNodeCase::CheckOwnInvariants() const {
  const int32_t clauses = 2 * FNumWhen + (FSimpleForm ? 1 : 0);
  ADL_ASSERT(FNumWhen >= 0);
  ADL_ASSERT(ChildrenCount() == clauses || ChildrenCount() == clauses + 1);
  ADL_ASSERT(FElseExists == (ChildrenCount() == clauses + 1));
}

}  // namespace adl
