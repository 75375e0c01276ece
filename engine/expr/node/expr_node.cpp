/*
 * Gives expression nodes their inherited behaviour: most operations visit the child slots in
 * order, skip the empty ones and pass the call down. Questions about a subtree stop at the first
 * child that settles the answer, and binding calls hand the same operator, cursor or buffer to the
 * children. Result type and size are worked out from the children at each call and not cached.
 * MakeCopy pairs CreateEmptyCopy with Assign, which in turn calls MakeCopy for the children. A
 * child slot owns its node, so the calls that take a child out return it to the caller.
 */
#include "engine/expr/node/expr_node.h"

#include <cstdio>
#include <cstring>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

// An address in messages, at the full width of a pointer.
std::u16string AddressText(const void* p) {
  // Two hex digits per byte and the closing zero: 17 characters where a pointer has 8 bytes.
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return std::u16string(text, text + std::strlen(text));
}

// Converts character by character without a code page, which suits ASCII text such as class names.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::strlen(text)); }

}  // namespace

TADLExprNode::TADLExprNode(TADLExpression* parentExpr, bool caseInsensitive, bool partialKey)
    : TADLExprNode(parentExpr, doUNDEFINED, caseInsensitive, partialKey) {}

TADLExprNode::TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, bool caseInsensitive, bool partialKey)
    : FOperator(op), FCaseInsensitive(caseInsensitive), FPartialKey(partialKey), LParentExpr(parentExpr) {}

TADLExprNode::TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node, bool caseInsensitive,
                           bool partialKey)
    : TADLExprNode(parentExpr, op, caseInsensitive, partialKey) {
  if (node) AddChild(std::move(node));
}

// Each constructor delegates to the one with an operand less, so the children end up in operand
// order.
TADLExprNode::TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2,
                           bool caseInsensitive, bool partialKey)
    : TADLExprNode(parentExpr, op, std::move(node1), caseInsensitive, partialKey) {
  // A missing operand gets no slot: with node1 null and node2 given, node2 becomes child 0.
  // Classes that read operands by position depend on the earlier ones being present.
  if (node2) AddChild(std::move(node2));
}

TADLExprNode::TADLExprNode(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2,
                           TNodePtr node3, bool caseInsensitive, bool partialKey)
    : TADLExprNode(parentExpr, op, std::move(node1), std::move(node2), caseInsensitive, partialKey) {
  if (node3) AddChild(std::move(node3));
}

TADLExprNode::~TADLExprNode() = default;

void TADLExprNode::AdjustConstantTypes() {
  for (auto& child : Children)
    if (child) child->AdjustConstantTypes();
}

// One refusing child decides. A node without children answers true here, so a class that reads
// data from somewhere has to override this.
bool TADLExprNode::RefersOnlyToSourceDataset(TADLAOBase* ao) {
  for (auto& child : Children)
    if (child && !child->RefersOnlyToSourceDataset(ao)) return false;
  return true;
}

bool TADLExprNode::FieldLinkedToAOExists(TADLAOBase* ao) {
  for (auto& child : Children)
    if (child && child->FieldLinkedToAOExists(ao)) return true;
  return false;
}

// A null pointer means that there is no value at all and raises; a value that is NULL is an
// ordinary outcome and counts as a condition not met.
bool ValueAsCondition(const TADLVariant* value) {
  if (value == nullptr) throw EADLException(12384, msg::SNilPointer);
  return !value->IsNull() && value->AsBoolean();
}

bool TADLExprNode::GetBooleanValue() { return ValueAsCondition(GetDataValue()); }

bool TADLExprNode::IsAggregated() {
  for (auto& child : Children)
    if (child && child->IsAggregated()) return true;
  return false;
}

bool TADLExprNode::IsCountAll() {
  for (auto& child : Children)
    if (child && child->IsCountAll()) return true;
  return false;
}

bool TADLExprNode::AggregatesAreCountAllOnly() {
  for (auto& child : Children)
    if (child && !child->AggregatesAreCountAllOnly()) return false;
  return true;
}

void TADLExprNode::Init() {
  for (auto& child : Children)
    if (child) child->Init();
}

void TADLExprNode::Accumulate(int32_t increment) {
  for (auto& child : Children)
    if (child) child->Accumulate(increment);
}

void TADLExprNode::AssignAO(TADLAOBase* ao) {
  for (auto& child : Children)
    if (child) child->AssignAO(ao);
}

void TADLExprNode::AssignCursor(TADLCursor* cursor) {
  // A null cursor leaves the node's own flag alone but is still passed on; a column node below
  // raises 30202 for it.
  if (cursor != nullptr) FCaseInsensitive = cursor->CaseInsensitive();
  for (auto& child : Children)
    if (child) child->AssignCursor(cursor);
}

void TADLExprNode::AssignCursorBuffer(uint8_t* buffer) {
  for (auto& child : Children)
    if (child) child->AssignCursorBuffer(buffer);
}

TADLAdvancedFieldType TADLExprNode::GetDataType() {
  TADLAdvancedFieldType result = aftUnknown;
  // The flag marks the first child, not a result of aftUnknown: a first child of that type must
  // still be folded with the next one.
  bool first = true;
  for (auto& child : Children) {
    if (!child) continue;
    result = first ? child->GetDataType() : GetCompatibleAdvancedFieldType(result, child->GetDataType());
    first = false;
  }
  return result;
}

// Only character results have a size here; for other types the operator is not looked at.
int32_t TADLExprNode::GetDataSize() {
  const TADLBaseFieldType type = AdvancedFieldTypeToBaseFieldType(GetDataType());
  if (!IsStringFieldType(type)) return 0;
  switch (FOperator) {
    case doGROUP_CONCAT:
      return 1024;
    // The operand sizes are added up, an unknown one (0 or less) counting as 1024: sizes 10 and 20
    // give 30, sizes 10 and 0 give 1034. With a varchar result each operand counts as 1024
    // whatever its own size, so two give 2048.
    case doADD: case doCONCAT: case doMIN: case doMAX: case doCAST: {
      int32_t sum = 0;
      for (auto& child : Children) {
        if (!child) continue;
        int32_t size = 1024;
        if (type != bftVarchar && type != bftWideVarchar) {
          size = child->GetDataSize();
          if (size <= 0) size = 1024;
        }
        sum += size;
      }
      return sum;
    }
    // Two characters per byte of the operand and one more for integers, so a 4-byte integer gives
    // 9. Character operands get two more: size 10 gives 22.
    case doHEX: {
      if (Children.empty() || !Children[0]) return 0;
      int32_t size = 0;
      switch (Children[0]->GetDataType()) {
        case aftChar: case aftString: case aftWideString: case aftMemo: case aftFormattedMemo: case aftWideMemo: {
          const int32_t operandSize = Children[0]->GetDataSize();
          size = operandSize <= 0 ? 1024 : 2 * operandSize + 2;
          break;
        }
        case aftShortint: case aftByte: case aftAutoIncShortint: case aftAutoIncByte:
          size = 3;
          break;
        case aftSmallint: case aftWord: case aftAutoIncSmallint: case aftAutoIncWord:
          size = 5;
          break;
        case aftInteger: case aftCardinal: case aftAutoInc: case aftAutoIncInteger: case aftAutoIncCardinal:
          size = 9;
          break;
        case aftLargeint: case aftAutoIncLargeint:
          size = 17;
          break;
        default:
          return 0;
      }
      // The format operand is a constant: its value is read as it stands.
      if (Children.size() == 2 && Children[1] && !Children[1]->Value().IsNull()) {
        const int32_t format = Children[1]->Value().AsInteger();
        // Formats 1 and 2 lengthen the text by their own number: an integer's 9 becomes 10 or 11.
        // Other formats leave the size as it is.
        if (format == 1 || format == 2) size += format;
      }
      return size;
    }
    default:
      return 0;
  }
}

bool TADLExprNode::CanBeAssigned(TADLAOBase* ao) {
  for (auto& child : Children)
    if (child && !child->CanBeAssigned(ao)) return false;
  return true;
}

bool TADLExprNode::IsJoinCondition(TADLAOBase*, TADLAOBase*) { return false; }

void TADLExprNode::ReplacePseudonyms(std::span<TADLSelectListItem> selectList) {
  for (auto& child : Children)
    if (child) child->ReplacePseudonyms(selectList);
}

void TADLExprNode::ExtractAllParameterNodes(TADLList& nodeList) {
  for (auto& child : Children)
    if (child) child->ExtractAllParameterNodes(nodeList);
}

// Column nodes add themselves and their placeholder to the two lists in step, and the parent then
// does the swap, since only the owner of the slot can replace it. A column that is itself the root
// has no parent to do this: it is only listed, and the caller has to deal with it.
bool TADLExprNode::ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes,
                                                std::unique_ptr<TADLList>& constNodes, TADLAOBase* ao) {
  bool result = false;
  for (auto& child : Children) {
    if (!child || !child->ExtractAllExternalFieldNodes(fieldNodes, constNodes, ao)) continue;
    result = true;
    // A child that answered true without being a column has already swapped nodes further down; it
    // is not in the list, k is -1 and it stays.
    const int32_t k = fieldNodes ? fieldNodes->IndexOf(child.get()) : -1;
    if (k >= 0 && constNodes && k < constNodes->Count()) {
      // Release has to come before reset, which would otherwise delete the column node that
      // fieldNodes still points to.
      static_cast<void>(child.release());  // the caller's list keeps the column node
      child.reset(static_cast<TADLExprNode*>(constNodes->GetItem(k)));
    }
  }
  return result;
}

void TADLExprNode::CheckInvalidFieldNames() {
  for (auto& child : Children)
    if (child) child->CheckInvalidFieldNames();
}

// A child's NULL can be hidden by a result that is not NULL, so the children are asked even when
// the node's own value is present. Each level evaluates again, which makes this dearer than one
// GetDataValue.
bool TADLExprNode::HasNullValues() {
  const TADLVariant* value = GetDataValue();
  if (value == nullptr || value->IsNull()) return true;
  for (auto& child : Children)
    if (child && child->HasNullValues()) return true;
  return false;
}

TADLExprNode::TNodePtr TADLExprNode::CreateEmptyCopy(TADLExpression*) const { return nullptr; }

// The source must be a different node from outside this subtree, because Clear frees the children
// before the source's are read. Both checks come before Clear, so a refused source leaves this
// node unchanged.
void TADLExprNode::Assign(const TADLExprNode* source) {
  if (source == nullptr) throw EADLException(12191, msg::SNilPointer);
  // Overrides rely on this check: after calling the base they cast source to their own class
  // without testing it again.
  if (std::strcmp(ClassName(), source->ClassName()) != 0)
    throw EADLException(12192, msg::SInvalidSourceClass, {Widen(ClassName()), Widen(source->ClassName())});
  Clear();
  // Empty slots are not carried over, so later children move up: a, empty, b is copied as a, b.
  // The copies get this node's expression, not the source's.
  for (const auto& child : source->Children)
    if (child) Children.push_back(child->MakeCopy(LParentExpr));
  FOperator = source->FOperator;
  // A linked value borrows the last evaluation's data from another node or
  // a record buffer, which may have gone since; the copy evaluates anew.
  if (source->FValue.IsDataLinked())
    FValue.SetNull(source->FValue.DataType());
  else
    FValue.Assign(&source->FValue, true);
  FCaseInsensitive = source->FCaseInsensitive;
  FPartialKey = source->FPartialKey;
  FIsParameter = source->FIsParameter;
  FParamCRC = source->FParamCRC;
}

void TADLExprNode::Clear() { Children.clear(); }

// Looks only at direct children whose operator is doEQ, so an equality under a nested AND or OR is
// not found. The base only searches; filling node1 and node2 is left to overrides.
TADLExprNode* TADLExprNode::FindComaprisonEQWithField(uint32_t fieldNameCRC, TADLExprNode*& node1,
                                                      TADLExprNode*& node2) {
  for (auto& child : Children) {
    if (!child || child->Operator() != doEQ) continue;
    if (TADLExprNode* found = child->FindComaprisonEQWithField(fieldNameCRC, node1, node2)) return found;
  }
  return nullptr;
}

void TADLExprNode::UpdateExpressionParams() {
  for (auto& child : Children)
    if (child) child->UpdateExpressionParams();
}

TADLExprNode::TNodePtr TADLExprNode::MakeCopy(TADLExpression* parentExpr) const {
  TNodePtr node = CreateEmptyCopy(parentExpr);
  if (!node) throw EADLException(12193, msg::SCannotMakeCopy, {Widen(ClassName()), AddressText(this)});
  // The new node is held by a smart pointer, so a partly filled copy is freed if Assign raises.
  node->Assign(this);
  return node;
}

bool TADLExprNode::CorrelatedSubQueriesExists() const {
  if (IsCorrelatedSubQuery()) return true;
  for (const auto& child : Children)
    if (child && child->CorrelatedSubQueriesExists()) return true;
  return false;
}

void TADLExprNode::CheckInvariants() const {
  CheckOwnInvariants();
  for (const auto& child : Children) {
    if (!child) continue;
    ADL_ASSERT(child.get() != this);
    // Adding, inserting or replacing a child does not set its expression. A subtree taken from
    // another tree needs SetParentExprOfTree, or this assertion fails.
    ADL_ASSERT(child->LParentExpr == LParentExpr);
    child->CheckInvariants();
  }
}

TADLExprNode::TNodePtr TADLExprNode::ReplaceChild(int32_t index, TNodePtr child) {
  // at() throws for an index out of range, and a negative one turns into a huge unsigned number
  // and is caught too. The plain indexing on the next line relies on this.
  TNodePtr old = std::move(Children.at(static_cast<std::size_t>(index)));
  Children[static_cast<std::size_t>(index)] = std::move(child);
  return old;
}

// Closes the gap, unlike ReleaseChild: deleting 1 from a, b, c leaves a, c, and c is now child 1.
// A loop that deletes while counting upwards has to allow for the shift.
TADLExprNode::TNodePtr TADLExprNode::DeleteChild(int32_t index) {
  TNodePtr old = std::move(Children.at(static_cast<std::size_t>(index)));
  Children.erase(Children.begin() + index);
  return old;
}

void TADLExprNode::InsertChild(int32_t index, TNodePtr child) {
  // insert does not check its position; an index equal to the count is valid and appends.
  ADL_ASSERT(index >= 0 && index <= ChildrenCount());
  Children.insert(Children.begin() + index, std::move(child));
}

void TADLExprNode::SetParentExprOfTree(TADLExpression* value) {
  LParentExpr = value;
  for (const TNodePtr& child : Children)
    if (child) child->SetParentExprOfTree(value);
}

// The number is that of the slots, empty ones included.
std::string TADLExprNode::DescriptionArguments() const {
  return std::string(DataOperatorToStr(FOperator)) + "," + std::to_string(Children.size());
}

std::string ExprNodeDescription(const TADLExprNode* node) {
  if (node == nullptr) return "nil";
  return std::string(node->ClassName()) + "(" + node->DescriptionArguments() + ")";
}

}  // namespace adl
