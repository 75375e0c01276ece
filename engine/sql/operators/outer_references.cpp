/*
 * Cuts an expression's references to outer columns out of its tree and puts constants in their
 * place, so that it can be evaluated without reaching into the outer query. Extract fills two
 * lists paired by index: the field nodes, owned here, and the constants, which belong to the
 * expression's tree. The nodes are then bound to an outer operator or cursor, and CopyValues
 * carries the current outer values into the constants. It has to run again whenever the outer row
 * moves, before the expression is evaluated.
 */
#include "engine/sql/operators/outer_references.h"

#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/variant.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/sql/operators/ao.h"

namespace adl {

TADLOuterReferences::TADLOuterReferences() = default;

TADLOuterReferences::~TADLOuterReferences() = default;

bool TADLOuterReferences::Extract(TADLExpression& expression, TADLAO* owner) {
  std::unique_ptr<TADLList> fieldNodes;
  std::unique_ptr<TADLList> constNodes;
  if (!expression.ExtractAllExternalFieldNodes(fieldNodes, constNodes, owner)) return false;
  for (int32_t i = 0; i < fieldNodes->Count(); ++i) {
    auto* field = static_cast<TADLExprNode*>(fieldNodes->GetItem(i));
    auto* constant = static_cast<TADLExprNode*>(constNodes->GetItem(i));
    // A root that is itself an outer column has no parent to swap it.
    if (expression.RootExprNode() == field) {
      // Released without being deleted, as the node passes to FFieldNodes below.
      static_cast<void>(expression.ReleaseRootExprNode().release());
      expression.SetRootExprNode(TADLExprNode::TNodePtr(constant));
    }
    FFieldNodes.emplace_back(field);
    FConstNodes.push_back(constant);
  }
  expression.TreeChanged();
  return true;
}

void TADLOuterReferences::BindToOperator(TADLAO& outer) {
  for (const std::unique_ptr<TADLExprNode>& node : FFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    // A node that HandOver has replaced is a constant and needs no binding.
    if (field == nullptr) continue;
    TADLIntegerArray matches(0, 10, 100);
    if (outer.FieldExists(field->FieldName(), field->TableName(), true, &matches, false) == 0)
      throw EADLException(12432, msg::SCannotFindFieldInTable, {field->FieldName(), field->TableName()});
    // The flag is lifted just for this assignment and set again after it, so that later
    // reassignments leave the binding alone.
    field->SetDoNotReassign(false);
    try {
      field->AssignAO(&outer);
    } catch (const rtl::Exception& error) {
      throw EADLException(12433, msg::SCannotFindFieldInTable,
                          {field->FieldName(), field->TableName() + u"\r\n" + error.Message()});
    }
    field->SetDoNotReassign(true);
  }
}

void TADLOuterReferences::BindToCursor(TADLCursor* cursor, TADLBaseSession* session) {
  if (cursor == nullptr || cursor->Session() != session) return;
  const uint32_t tableCRC = GetNameHashW(cursor->TableName(), true);
  for (const std::unique_ptr<TADLExprNode>& node : FFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field == nullptr) continue;
    // A node already bound to an operator follows only the cursor that operator reads; an unbound
    // one must match by table name, and one without a table name is tried on any cursor.
    if (field->AO() != nullptr ? field->AO()->SourceDatasetCursor() != cursor
                               : !field->TableName().empty() && field->TableNameCRC() != tableCRC)
      continue;
    const bool wasFixed = field->DoNotReassign();
    field->SetDoNotReassign(false);
    try {
      field->AssignCursor(cursor);
      field->SetDoNotReassign(true);
    } catch (const rtl::Exception&) {
      // Not a column of this cursor: the node keeps its binding.
      field->SetDoNotReassign(wasFixed);
    }
  }
}

TADLExprNodeField* TADLOuterReferences::MissingIn(TADLAOBase& ao) {
  for (const std::unique_ptr<TADLExprNode>& node : FFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field != nullptr && ao.FieldExists(field->FieldName(), field->TableName(), false, nullptr, false) == 0)
      return field;
  }
  return nullptr;
}

// Passes on the columns that ao does not offer, or all of them when ao is nullptr, for a query
// further out to supply. With columns a and b and an ao offering only a, b's node goes to
// fieldNodes and a new constant takes its slot here. CopyValues then reads that constant like any
// other node, so it must be filled first.
bool TADLOuterReferences::HandOver(TADLAOBase* ao, TADLList& fieldNodes, TADLList& constNodes,
                                   TADLExpression* parentExpr) {
  bool any = false;
  for (std::unique_ptr<TADLExprNode>& node : FFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field == nullptr ||
        (ao != nullptr && ao->FieldExists(field->FieldName(), field->TableName(), false, nullptr, false) > 0))
      continue;
    auto constant = std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
    constNodes.Add(constant.get());
    // This object gives up the field node here, while the constant added to constNodes stays owned
    // by it.
    fieldNodes.Add(node.release());
    node = std::move(constant);
    any = true;
  }
  return any;
}

void TADLOuterReferences::SetCursorBuffer(uint8_t* buffer) {
  for (const std::unique_ptr<TADLExprNode>& node : FFieldNodes) node->AssignCursorBuffer(buffer);
}

// Must not run before the nodes are bound and placed on the outer row, since it reads each one's
// present value.
void TADLOuterReferences::CopyValues() {
  for (std::size_t i = 0; i < FFieldNodes.size(); ++i) {
    const TADLVariant* value = FFieldNodes[i]->GetDataValue();
    auto* constant = static_cast<TADLExprNodeConst*>(FConstNodes[i]);
    if (value != nullptr)
      constant->SetDataValue(*value, true);
    else
      constant->Value().SetNull(constant->Value().DataType());
  }
}

// Matches by address, not by value; after HandOver the result can be the constant that took the
// field's slot.
TADLExprNode* TADLOuterReferences::ReplacedBy(const TADLExprNode* constant) const {
  for (std::size_t i = 0; i < FConstNodes.size(); ++i)
    if (FConstNodes[i] == constant) return FFieldNodes[i].get();
  return nullptr;
}

}  // namespace adl
