// How an operator tree runs more than once without being rebuilt: the walk
// over every expression of the tree, the parameter nodes a new value is
// written into, the links saved after the first fill and restored before
// each later one, and a correlated sub-query's references to the outer
// query's current row (TADLOuterReferences).
//
// A tree with a parameter anywhere is parametrized as a whole: every
// operator keeps its children and its links' expressions, so that each run
// reads the tables anew (a child kept materialised would answer with the
// rows of the first run).
#include <algorithm>

#include "engine/core/collections/pointer_list.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/expression/expression.h"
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
  for (const TOwnedExpression& owned : expressions) FOuterReferences.Extract(*owned.Expression, owned.Owner);
  return !FOuterReferences.Empty();
}

void TADLAO::AssignExternalFieldNodes(TADLAO& subQueryAO) { subQueryAO.FOuterReferences.BindToOperator(*this); }

void TADLAO::SetExternalFieldNodesCursor(TADLCursor* cursor) { FOuterReferences.BindToCursor(cursor, LSession); }

TADLExprNodeField* TADLAO::ExternalFieldNodeMissingIn(TADLAOBase& ao) { return FOuterReferences.MissingIn(ao); }

bool TADLAO::HandOverExternalFieldNodes(TADLAOBase* ao, TADLList& fieldNodes, TADLList& constNodes,
                                        TADLExpression* parentExpr) {
  return FOuterReferences.HandOver(ao, fieldNodes, constNodes, parentExpr);
}

void TADLAO::SetExternalFieldNodesCursorBuffer(uint8_t* buffer) { FOuterReferences.SetCursorBuffer(buffer); }

void TADLAO::SetExternalFieldValues() { FOuterReferences.CopyValues(); }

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
