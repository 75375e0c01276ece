/*
 * Evaluates a comparison of two operands, or a NULL test of one, and also offers the comparison to
 * the search code as a join or index condition. Evaluation goes through FNode1 and FNode2, raw
 * pointers into Children that OrderOperands may swap for an equality; code that needs the written
 * order looks at Children instead. For an index scan, CanUseIndex tells whether an index fits,
 * AddAsIndexScanCondition then adds the condition with its key buffer, and WriteIndexKey can write
 * the key again into a buffer the caller supplies.
 */
#include "engine/expr/node/comparison_node.h"

#include <cstring>
#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/seams/ao.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

// The SQL processor's stored-function variable serves as a key like a
// constant; its class lives above this layer.
bool IsKeyValueNode(const TADLExprNode* node) {
  return node->Kind() == nkConst || std::strcmp(node->ClassName(), "TADLExprNodeVariable") == 0;
}

// The operator as seen from a column that stands second.
TADLDataOperator Mirrored(TADLDataOperator op) {
  // 5 < col is the same as col > 5, so doLT becomes doGT; equality and the remaining operators
  // read the same from both sides.
  switch (op) {
    case doGT: return doLT;
    case doLT: return doGT;
    case doGE: return doLE;
    case doLE: return doGE;
    default: return op;
  }
}

// The condition refers to positions in index order. A descending index holds 9, 7, 5, 3, so the
// rows with col > 5 stand before the key 5 and need scLower. Equality does not depend on the
// direction.
TADLSearchCondition SearchConditionFor(TADLDataOperator op, bool descending) {
  switch (op) {
    case doEQ: return scEqual;
    case doGT: return descending ? scLower : scGreater;
    case doLT: return descending ? scGreater : scLower;
    case doGE: return descending ? scLowerEqual : scGreaterEqual;
    case doLE: return descending ? scGreaterEqual : scLowerEqual;
    default: return scNone;
  }
}

// 20055 "Pointer is nil" for a key operand without a value.
const TADLVariant& KeyValueOf(TADLExprNode& key) {
  const TADLVariant* value = key.GetDataValue();
  if (value == nullptr) throw EADLException(20055, msg::SPointerIsNil);
  return *value;
}

// The key of an index scan on the column: keyValue alone in a cleared key
// buffer of the column's cursor.
void WriteKey(TADLCursor& cursor, const TADLExprNodeField& field, const TADLVariant& keyValue, uint8_t* keyBuffer) {
  // Clearing has to come first, as it would wipe a key already written.
  cursor.InternalInitKeyBuffer(keyBuffer);
  cursor.SetFieldValue(keyValue, field.FieldNo(), true, keyBuffer);
}

bool FoundIn(TADLAOBase* ao, const TADLExprNodeField& field) {
  return ao != nullptr && ao->FieldExists(field.FieldName(), field.TableName(), true, nullptr, false) >= 1;
}

// The input a column belongs to: 1 or 2, the first when both have it (as
// the join resolves the name), 0 for neither.
int32_t InputOf(TADLAOBase* ao1, TADLAOBase* ao2, const TADLExprNodeField& field) {
  if (FoundIn(ao1, field)) return 1;
  return FoundIn(ao2, field) ? 2 : 0;
}

}  // namespace

// A compare result other than lower, equal or greater satisfies no operator, so an undecided
// comparison counts as false.
bool ComparisonHolds(TADLDataOperator op, TADLCompareResult r) {
  switch (op) {
    case doEQ: return r == cmprEqual;
    // Under three-valued logic a NULL operand makes <> unknown, hence false.
    case doNE: return r == cmprLower || r == cmprGreater;
    case doGT: return r == cmprGreater;
    case doLT: return r == cmprLower;
    case doGE: return r == cmprEqual || r == cmprGreater;
    case doLE: return r == cmprEqual || r == cmprLower;
    default:
      throw EADLException(12383, msg::SUnknownOperator, {std::string(DataOperatorToStr(op))});
  }
}

TADLExprNodeComparison::TADLExprNodeComparison(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1,
                                               TNodePtr node2, bool trueFalseNullLogic, bool caseInsensitive,
                                               bool partialKey)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), caseInsensitive, partialKey),
      F3ValueLogic(trueFalseNullLogic) {
  // Needs the children already in place, which the base constructor has seen to. Value then starts
  // as a non-NULL false because CheckOwnInvariants demands a logical value even before the first
  // evaluation.
  OrderOperands();
  FValue.SetAsBoolean(false);
}

void TADLExprNodeComparison::OrderOperands() {
  TADLExprNode* first = Children.size() > 0 ? Children[0].get() : nullptr;
  TADLExprNode* second = Children.size() > 1 ? Children[1].get() : nullptr;
  // Only equality may be swapped without changing its meaning. For 5 = col, FNode1 becomes the
  // column, which is where FindComaprisonEQWithField looks for it; Children keeps the written
  // order.
  if (FOperator == doEQ && dynamic_cast<TADLExprNodeField*>(first) == nullptr) std::swap(first, second);
  FNode1 = first;
  FNode2 = second;
}

// Either result may stay null, and callers must test both. For two columns the field is the later
// child and the key stays null, so such a comparison never serves as an index condition.
void TADLExprNodeComparison::FindColumnAndKey(TADLExprNodeField*& field, TADLExprNode*& key) const {
  field = nullptr;
  key = nullptr;
  // The node kinds instead of dynamic_casts: every search over an
  // expression looks here for the index conditions it can lift.
  for (const auto& child : Children) {
    if (!child) continue;
    // The static_cast below relies on Kind alone, so these checks keep Kind in step with the
    // actual class.
    ADL_ASSERT((child->Kind() == nkField) == (dynamic_cast<TADLExprNodeField*>(child.get()) != nullptr));
    ADL_ASSERT((child->Kind() == nkConst) == (dynamic_cast<TADLExprNodeConst*>(child.get()) != nullptr));
    if (child->Kind() == nkField)
      field = static_cast<TADLExprNodeField*>(child.get());
    else if (IsKeyValueNode(child.get()))
      key = child.get();
  }
}

void TADLExprNodeComparison::AdjustConstantTypes() {
  TADLExprNodeField* field = nullptr;
  TADLExprNode* constant = nullptr;
  // Runs with every record buffer: the node kinds instead of dynamic_casts.
  for (const auto& child : Children) {
    if (!child) continue;
    if (child->Kind() == nkField) field = static_cast<TADLExprNodeField*>(child.get());
    if (child->Kind() == nkConst) constant = child.get();
  }
  if (field == nullptr || constant == nullptr) return;
  // The constant's type first: the column's costs more to find.
  const TADLAdvancedFieldType constantType = constant->GetDataType();
  if (constantType != aftWideChar && constantType != aftWideString && constantType != aftWideMemo) return;
  const TADLAdvancedFieldType columnType = field->GetDataType();
  // Converts the constant in place, so later evaluations compare it with the narrow column as
  // narrow text too.
  if (columnType == aftChar || columnType == aftString) constant->Value().Cast(bftVarchar);
}

bool TADLExprNodeComparison::Evaluate() {
  if (FNode1 == nullptr) throw EADLException(12384, msg::SNilPointer);
  // The NULL tests need only FNode1, and an operand without a value counts as NULL. Every other
  // operator treats a missing value as an error.
  if (FOperator == doISNULL || FOperator == doISNOTNULL) {
    const TADLVariant* value = FNode1->GetDataValue();
    const bool isNull = value == nullptr || value->IsNull();
    return FOperator == doISNULL ? isNull : !isNull;
  }
  if (FNode2 == nullptr) throw EADLException(12384, msg::SNilPointer);
  const TADLVariant* left = FNode1->GetDataValue();
  const TADLVariant* right = FNode2->GetDataValue();
  if (left == nullptr || right == nullptr) throw EADLException(12384, msg::SNilPointer);
  // Under three-valued logic the outcome for a NULL operand is decided in Compare; ComparisonHolds
  // only maps it to true or false.
  return ComparisonHolds(FOperator, left->Compare(*right, F3ValueLogic, FCaseInsensitive, FPartialKey));
}

TADLVariant* TADLExprNodeComparison::GetDataValue() {
  FValue.SetAsBoolean(Evaluate());
  return &FValue;
}

// Returns the result directly but stores it in Value too, so both ways of evaluating leave the
// node in the same state.
bool TADLExprNodeComparison::GetBooleanValue() {
  const bool result = Evaluate();
  FValue.SetAsBoolean(result);
  return result;
}

// Only an equality between two plain columns qualifies, one from each input: a.id = b.id gives
// inputs 1 and 2 and is accepted, a.x = a.y gives 1 and 1 and is not. A column found in neither
// input gives 0 and also rules it out.
bool TADLExprNodeComparison::IsJoinCondition(TADLAOBase* ao1, TADLAOBase* ao2) {
  if (FOperator != doEQ || Children.size() != 2) return false;
  auto* left = dynamic_cast<TADLExprNodeField*>(Children[0].get());
  auto* right = dynamic_cast<TADLExprNodeField*>(Children[1].get());
  if (left == nullptr || right == nullptr) return false;
  // Two columns of one input only filter that input.
  const int32_t leftInput = InputOf(ao1, ao2, *left);
  const int32_t rightInput = InputOf(ao1, ao2, *right);
  return leftInput != 0 && rightInput != 0 && leftInput != rightInput;
}

TADLExprNode::TNodePtr TADLExprNodeComparison::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // Three-valued logic starts as false here and is taken from the source by Assign.
  return std::make_unique<TADLExprNodeComparison>(parentExpr, doUNDEFINED, nullptr, nullptr, false,
                                                  FCaseInsensitive, FPartialKey);
}

void TADLExprNodeComparison::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  F3ValueLogic = static_cast<const TADLExprNodeComparison&>(*source).F3ValueLogic;
  // FNode1 and FNode2 are raw pointers, so they must be set again from this node's own Children
  // after the base Assign; stale ones would point at nodes this comparison no longer holds.
  OrderOperands();
}

TADLExprNode* TADLExprNodeComparison::FindComaprisonEQWithField(uint32_t fieldNameCRC, TADLExprNode*& node1,
                                                                TADLExprNode*& node2) {
  // On a mismatch node1 and node2 stay as the caller passed them, so they may be read only when
  // the result is not null.
  auto* field = dynamic_cast<TADLExprNodeField*>(FNode1);
  if (field == nullptr || field->FieldNameCRC() != fieldNameCRC) return nullptr;
  node1 = FNode1;
  node2 = FNode2;
  return this;
}

// Accepts a column compared with a constant or variable by one of the five operators
// SearchConditionFor can translate. Only the index's first column is considered, since the key
// holds a single value.
bool TADLExprNodeComparison::CanUseIndex(const TADLIndexDef& indexDef) {
  TADLExprNodeField* field = nullptr;
  TADLExprNode* key = nullptr;
  FindColumnAndKey(field, key);
  if (field == nullptr || key == nullptr || FPartialKey) return false;
  if (FOperator != doEQ && FOperator != doGT && FOperator != doLT && FOperator != doGE && FOperator != doLE)
    return false;
  if (indexDef.ColumnCount() == 0) return false;
  const TADLIndexColumn& column = indexDef.GetIndexColumn(0);
  if (column.NameCRC() != field->FieldNameCRC()) return false;
  // A string index is ordered by its own case rule, so a comparison with the other rule would not
  // find its matches side by side. Other types have no case to agree on.
  return !IsStringFieldType(field->BaseFieldType()) || column.CaseInsensitive() == FCaseInsensitive;
}

void TADLExprNodeComparison::AddAsIndexScanCondition(TADLScanSearchConditionArray& scanConditions,
                                                     const TADLIndexDef& indexDef,
                                                     TADLExtractedConditions& extractedConditionsInfo,
                                                     TADLExpression* expression) {
  TADLExprNodeField* field = nullptr;
  TADLExprNode* key = nullptr;
  // Throws unless there are a column, a key and an open cursor, so the pointers may be used freely
  // below.
  TADLCursor* cursor = &KeyOperands(field, key);
  if (indexDef.ColumnCount() == 0) throw EADLException(20057, msg::SInvalidIndexForSearch);

  // Taken from Children and not from FNode1, because the operator is mirrored according to the
  // written order.
  const bool columnFirst = !Children.empty() && Children[0].get() == field;
  const TADLDataOperator op = columnFirst ? FOperator : Mirrored(FOperator);
  TADLScanSearchCondition condition;
  // Two reversals can cancel out: 5 < col is mirrored to doGT, and on a descending index that
  // becomes scLower.
  condition.Condition = SearchConditionFor(op, indexDef.GetIndexColumn(0).Descending());
  // Under three-valued logic no comparison holds for a NULL column.
  condition.SkipsNullKeys = F3ValueLogic;
  // The key is evaluated before the buffer is allocated, so a key without a value fails with
  // nothing to release.
  const TADLVariant& keyValue = KeyValueOf(*key);

  // The record owns the buffer from the start, so a failure below frees it.
  TADLExtractedCondition extracted(cursor->AllocateRecordBuffer(), this, expression);
  WriteKey(*cursor, *field, keyValue, extracted.KeyRecordBuffer);
  // The move passes the buffer's ownership on with the record; extracted must not be used
  // afterwards.
  AppendExtractedCondition(scanConditions, condition, indexDef.ObjectID(), std::move(extracted),
                           extractedConditionsInfo);
}

void TADLExprNodeComparison::WriteIndexKey(uint8_t* keyRecordBuffer) {
  TADLExprNodeField* field = nullptr;
  TADLExprNode* key = nullptr;
  TADLCursor& cursor = KeyOperands(field, key);
  // Evaluates the key again, so a variable's current value goes into the buffer; the scan
  // condition itself is not touched.
  WriteKey(cursor, *field, KeyValueOf(*key), keyRecordBuffer);
}

// The error codes tell the cases apart: 20055 for a missing column or key, 20054 for a column
// without a cursor.
TADLCursor& TADLExprNodeComparison::KeyOperands(TADLExprNodeField*& field, TADLExprNode*& key) const {
  FindColumnAndKey(field, key);
  if (field == nullptr || key == nullptr) throw EADLException(20055, msg::SPointerIsNil);
  TADLCursor* cursor = field->Cursor();
  if (cursor == nullptr) throw EADLException(20054, msg::SPointerIsNil);
  return *cursor;
}

bool TADLExprNodeComparison::IsIncompatible() {
  TADLExprNodeField* field = nullptr;
  TADLExprNode* key = nullptr;
  FindColumnAndKey(field, key);
  // Limited to equality, since a text too long for the column can still be greater or lower than
  // its values. A variable is not a constant node and is left out.
  if (field == nullptr || dynamic_cast<TADLExprNodeConst*>(key) == nullptr || FOperator != doEQ) return false;
  if (!IsStringFieldType(field->BaseFieldType()) || key->Value().IsNull()) return false;
  // Such an equality can match no stored value: 'abcd' against a column of size 3 gives 4 > 3,
  // while 'abc' still fits.
  return key->Value().StrLen() > field->FieldSize();
}

void TADLExprNodeComparison::CheckOwnInvariants() const {
  ADL_ASSERT(Children.size() <= 2);
  ADL_ASSERT(FValue.DataType() == bftLogical && !FValue.IsNull());
  const TADLExprNode* first = Children.size() > 0 ? Children[0].get() : nullptr;
  const TADLExprNode* second = Children.size() > 1 ? Children[1].get() : nullptr;
  // The swapped order is valid for equality only; for any other operator it would reverse the
  // comparison.
  ADL_ASSERT((FNode1 == first && FNode2 == second) || (FOperator == doEQ && FNode1 == second && FNode2 == first));
}

}  // namespace adl
