// The walks over an operator tree that let it run more than once without
// being rebuilt: every expression of the tree, the parameter nodes a new
// value is written into, the links saved after the first fill and restored
// before each later one, and a correlated sub-query's references to the
// outer row. Each operator's own part lives in its TADLReExecution.
#include "engine/core/collections/pointer_list.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/ao.h"

namespace adl {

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
  TADLList& nodes = FReExecution.CollectedParamNodes();
  ExtractAllParameterNodes(nodes);
  if (nodes.Count() == 0) return;
  // Parametrized as a whole: see re_execution.h.
  struct TMark {
    static void Tree(TADLAO* ao) {
      if (ao == nullptr) return;
      ao->FReExecution.SetParametrized();
      Tree(ao->FLeftAO.get());
      Tree(ao->FRightAO.get());
    }
  };
  TMark::Tree(this);
}

void TADLAO::MoveParamNodes(TADLList& nodeList) {
  FReExecution.MoveParamNodesTo(nodeList);
  if (FLeftAO) FLeftAO->MoveParamNodes(nodeList);
  if (FRightAO) FRightAO->MoveParamNodes(nodeList);
}

void TADLAO::SetRestartMaterialization(bool value) {
  FReExecution.SetRestart(value);
  if (FLeftAO) FLeftAO->SetRestartMaterialization(value);
  if (FRightAO) FRightAO->SetRestartMaterialization(value);
}

void TADLAO::SaveMaterializationData() { FReExecution.SaveLinks(FFieldLinks); }

void TADLAO::RestoreMaterializationData() {
  FIsMaterialized = false;
  // The next fill empties the old result table and fills it again where it
  // can, else makes a new one; a cursor handed out on the old one keeps it
  // until it closes.
  KeepSpareResultTable(std::move(FResultDataset));
  FFieldLinks = FReExecution.SavedLinks();
}

void TADLAO::SetupSubQuery() {
  FReExecution.SetSubQuery();
  if (FLeftAO) FLeftAO->SetupSubQuery();
  if (FRightAO) FRightAO->SetupSubQuery();
}

bool TADLAO::FindExternalFieldNodes() {
  std::vector<TOwnedExpression> expressions;
  CollectExpressions(expressions);
  TADLOuterReferences& references = FReExecution.OuterReferences();
  for (const TOwnedExpression& owned : expressions) references.Extract(*owned.Expression, owned.Owner);
  return !references.Empty();
}

void TADLAO::AssignExternalFieldNodes(TADLAO& subQueryAO) { subQueryAO.OuterReferences().BindToOperator(*this); }

}  // namespace adl
