// How an operator tree runs more than once without being rebuilt: the walk
// over every expression of the tree, the parameter nodes a new value is
// written into, the links saved after the first fill and restored before
// each later one, and the links of a correlated sub-query's references to
// the outer query's current row.
//
// A tree with a parameter anywhere is parametrized as a whole: every
// operator keeps its children and its links' expressions, so that each run
// reads the tables anew (a child kept materialised would answer with the
// rows of the first run).
#include <algorithm>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/sql/operators/ao.h"

namespace adl {
namespace {

TADLList* NewNodeList() { return new TADLList(0, 16, 1024); }

}  // namespace

void TADLAO::CollectExpressions(std::vector<TOwnedExpression>& expressions) {
  auto add = [&](TADLExpression* expression) {
    if (expression == nullptr) return;
    // A column selected twice shares its expression.
    for (const TOwnedExpression& known : expressions)
      if (known.Expression == expression) return;
    expressions.push_back({expression, this});
  };
  for (const TADLFieldLink& link : FFieldLinks)
    if (link.IsExpression) add(link.Expr.get());
  add(FFilterExpr.get());
  if (FLeftAO) FLeftAO->CollectExpressions(expressions);
  if (FRightAO) FRightAO->CollectExpressions(expressions);
}

void TADLAO::ExtractAllParameterNodes(TADLList& nodeList) {
  std::vector<TOwnedExpression> expressions;
  CollectExpressions(expressions);
  for (const TOwnedExpression& owned : expressions) owned.Expression->ExtractAllParameterNodes(nodeList);
}

void TADLAO::CollectParamNodes() {
  if (!FParamNodes) FParamNodes.reset(NewNodeList());
  ExtractAllParameterNodes(*FParamNodes);
  if (FParamNodes->Count() == 0) return;
  // Parametrized as a whole: see the file's comment.
  struct TMark {
    static void Tree(TADLAO* ao) {
      if (ao == nullptr) return;
      ao->FParametrized = true;
      Tree(ao->FLeftAO.get());
      Tree(ao->FRightAO.get());
    }
  };
  TMark::Tree(this);
}

void TADLAO::MoveParamNodes(TADLList& nodeList) {
  if (FParamNodes) {
    for (int32_t i = 0; i < FParamNodes->Count(); ++i) nodeList.Add(FParamNodes->GetItem(i));
    FParamNodes.reset();
  }
  if (FLeftAO) FLeftAO->MoveParamNodes(nodeList);
  if (FRightAO) FRightAO->MoveParamNodes(nodeList);
}

void TADLAO::SetRestartMaterialization(bool value) {
  FRestartMaterialization = value;
  if (FLeftAO) FLeftAO->SetRestartMaterialization(value);
  if (FRightAO) FRightAO->SetRestartMaterialization(value);
}

void TADLAO::SaveMaterializationData() {
  FMaterializationDataSaved = true;
  FSavedFieldLinks = FFieldLinks;
}

void TADLAO::RestoreMaterializationData() {
  FIsMaterialized = false;
  // The next fill empties the old result table and fills it again where it
  // can, else makes a new one; a cursor handed out on the old one keeps it
  // until it closes.
  KeepSpareResultTable(std::move(FResultDataset));
  FFieldLinks = FSavedFieldLinks;
}

void TADLAO::SetupSubQuery() {
  FSubQuery = true;
  FParametrized = true;
  if (FLeftAO) FLeftAO->SetupSubQuery();
  if (FRightAO) FRightAO->SetupSubQuery();
}

bool TADLAO::FindExternalFieldNodes() {
  std::vector<TOwnedExpression> expressions;
  CollectExpressions(expressions);
  for (const TOwnedExpression& owned : expressions) {
    std::unique_ptr<TADLList> fieldNodes;
    std::unique_ptr<TADLList> constNodes;
    TADLExpression& expression = *owned.Expression;
    if (!expression.ExtractAllExternalFieldNodes(fieldNodes, constNodes, owned.Owner)) continue;
    for (int32_t i = 0; i < fieldNodes->Count(); ++i) {
      auto* field = static_cast<TADLExprNode*>(fieldNodes->GetItem(i));
      auto* constant = static_cast<TADLExprNode*>(constNodes->GetItem(i));
      // A root that is itself an outer column has no parent to swap it.
      if (expression.RootExprNode() == field) {
        static_cast<void>(expression.ReleaseRootExprNode().release());
        expression.SetRootExprNode(TADLExprNode::TNodePtr(constant));
      }
      FExternalFieldNodes.emplace_back(field);
      FExternalConstNodes.push_back(constant);
    }
    expression.TreeChanged();
  }
  return !FExternalFieldNodes.empty();
}

void TADLAO::AssignExternalFieldNodes(TADLAO& subQueryAO) {
  for (const std::unique_ptr<TADLExprNode>& node : subQueryAO.FExternalFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field == nullptr) continue;
    TADLIntegerArray matches(0, 10, 100);
    if (FieldExists(field->FieldName(), field->TableName(), true, &matches, false) == 0)
      throw EADLException(12432, msg::SCannotFindFieldInTable, {field->FieldName(), field->TableName()});
    field->SetDoNotReassign(false);
    try {
      field->AssignAO(this);
    } catch (const rtl::Exception& error) {
      throw EADLException(12433, msg::SCannotFindFieldInTable,
                          {field->FieldName(), field->TableName() + u"\r\n" + error.Message()});
    }
    field->SetDoNotReassign(true);
  }
}

void TADLAO::SetExternalFieldNodesCursor(TADLCursor* cursor) {
  if (cursor == nullptr || cursor->Session() != LSession) return;
  const uint32_t tableCRC = GetNameHashW(cursor->TableName(), true);
  for (const std::unique_ptr<TADLExprNode>& node : FExternalFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field == nullptr) continue;
    // A node bound to an operator reads this cursor only when that operator
    // is the one reading it (its alias, the same table twice); an unbound
    // one goes by the table's name.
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

TADLExprNodeField* TADLAO::ExternalFieldNodeMissingIn(TADLAOBase& ao) {
  for (const std::unique_ptr<TADLExprNode>& node : FExternalFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field != nullptr && ao.FieldExists(field->FieldName(), field->TableName(), false, nullptr, false) == 0)
      return field;
  }
  return nullptr;
}

bool TADLAO::HandOverExternalFieldNodes(TADLAOBase* ao, TADLList& fieldNodes, TADLList& constNodes,
                                        TADLExpression* parentExpr) {
  bool any = false;
  for (std::unique_ptr<TADLExprNode>& node : FExternalFieldNodes) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node.get());
    if (field == nullptr || (ao != nullptr && ao->FieldExists(field->FieldName(), field->TableName(), false,
                                                              nullptr, false) > 0))
      continue;
    auto constant = std::make_unique<TADLExprNodeConst>(parentExpr, true, false);
    constNodes.Add(constant.get());
    fieldNodes.Add(node.release());
    node = std::move(constant);
    any = true;
  }
  return any;
}

void TADLAO::SetExternalFieldNodesCursorBuffer(uint8_t* buffer) {
  for (const std::unique_ptr<TADLExprNode>& node : FExternalFieldNodes) node->AssignCursorBuffer(buffer);
}

void TADLAO::SetExternalFieldValues() {
  for (std::size_t i = 0; i < FExternalFieldNodes.size(); ++i) {
    const TADLVariant* value = FExternalFieldNodes[i]->GetDataValue();
    auto* constant = static_cast<TADLExprNodeConst*>(FExternalConstNodes[i]);
    if (value != nullptr)
      constant->SetDataValue(*value, true);
    else
      constant->Value().SetNull(constant->Value().DataType());
  }
}

int32_t TADLAO::GetFirstResultFieldNo() const {
  return FResultFieldsOrder->ItemCount > 0 ? FResultFieldsOrder->Items[0] : -1;
}

int32_t TADLAO::GetFirstResultDatasetFieldNo() const {
  const int32_t fieldNo = GetFirstResultFieldNo();
  if (fieldNo < 0) return -1;
  const TADLFieldLink& link = FFieldLinks[static_cast<std::size_t>(fieldNo)];
  return link.Dataset == FResultDataset.get() && link.Dataset != nullptr ? link.FieldNo : 0;
}

}  // namespace adl
