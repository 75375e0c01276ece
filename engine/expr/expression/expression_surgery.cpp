// TADLExpression's tree surgery: taking conjuncts out of a condition for the
// query executor (join columns, index-scan key conditions, the part one
// table can evaluate) and moving conjuncts down into the operators' filters.
// Every node keeps exactly one owner throughout: a tree, a record of a
// lifted comparison, or an operator's filter expression.
#include "engine/expr/expression/expression.h"

#include <algorithm>
#include <iterator>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/expr/expression/kept_index_conditions.h"
#include "engine/expr/expression/scan_conditions.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/seams/ao.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

// A join condition's operand as a select-list item.
TADLSelectListItem ItemOf(const TADLExprNode* operand) {
  const auto* field = dynamic_cast<const TADLExprNodeField*>(operand);
  ADL_ASSERT(field != nullptr);
  TADLSelectListItem item;
  field->FillItem(item);
  return item;
}

// A conjunct ExtractJoinConditions takes: one joining ao1 with ao2; a
// single comparison (no conjunction) only when it is an equality.
bool IsJoinConjunct(TADLExprNode* conjunct, bool conjunction, TADLAOBase* ao1, TADLAOBase* ao2) {
  return conjunct->IsJoinCondition(ao1, ao2) && (conjunction || conjunct->Operator() == doEQ);
}

// Adds node to a conjunction being built: it becomes the conjunction, joins
// an AND, or forms a new AND with what is there. The AND the operations of
// the executor make compares case-insensitively.
void Conjoin(TADLExpression* parentExpr, TADLExprNode::TNodePtr& conjunction, TADLExprNode::TNodePtr node,
             bool caseInsensitive, bool partialKey) {
  if (!conjunction)
    conjunction = std::move(node);
  else if (IsAndNode(conjunction.get()))
    conjunction->AddChild(std::move(node));
  else
    conjunction = std::make_unique<TADLExprNodeBoolean>(parentExpr, doAND, std::move(conjunction), std::move(node),
                                                        caseInsensitive, partialKey);
}

}  // namespace

int32_t TADLExpression::ConjunctCount() const {
  if (!FRootExprNode) return 0;
  return IsAndNode(FRootExprNode.get()) ? FRootExprNode->ChildrenCount() : 1;
}

TADLExprNode* TADLExpression::Conjunct(int32_t index) const {
  return IsAndNode(FRootExprNode.get()) ? FRootExprNode->Child(index) : FRootExprNode.get();
}

std::vector<TADLExpression::TNodePtr> TADLExpression::TakeConjuncts(
    const std::function<bool(TADLExprNode*)>& take) {
  TreeChanged();
  // Decide first, change after: a question that raises leaves the tree whole.
  const int32_t count = ConjunctCount();
  std::vector<bool> taken(static_cast<std::size_t>(count));
  int32_t takenCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    TADLExprNode* conjunct = Conjunct(i);
    taken[static_cast<std::size_t>(i)] = conjunct != nullptr && take(conjunct);
    takenCount += taken[static_cast<std::size_t>(i)] ? 1 : 0;
  }
  std::vector<TNodePtr> nodes;
  nodes.reserve(static_cast<std::size_t>(takenCount));
  if (takenCount == 0) return nodes;
  if (!IsAndNode(FRootExprNode.get())) {
    nodes.push_back(std::move(FRootExprNode));
    return nodes;
  }
  for (int32_t i = count - 1; i >= 0; --i)
    if (taken[static_cast<std::size_t>(i)]) nodes.push_back(FRootExprNode->DeleteChild(i));
  std::reverse(nodes.begin(), nodes.end());
  if (FRootExprNode->ChildrenCount() == 0) FRootExprNode.reset();
  return nodes;
}

void TADLExpression::AddNode(TNodePtr node) {
  TreeChanged();
  node->SetParentExprOfTree(this);
  Conjoin(this, FRootExprNode, std::move(node), FCaseInsensitive, FPartialKey);
}

void TADLExpression::InsertNode(TNodePtr node, int32_t position) {
  TreeChanged();
  node->SetParentExprOfTree(this);
  TADLExprNode* root = FRootExprNode.get();
  if (IsAndNode(root) && position >= 0 && position < root->ChildrenCount()) {
    root->InsertChild(position, std::move(node));
  } else if (root != nullptr && !IsAndNode(root) && position == 0) {
    // The root that stayed was a later conjunct: the returned one goes first.
    FRootExprNode = std::make_unique<TADLExprNodeBoolean>(this, doAND, std::move(node), std::move(FRootExprNode),
                                                          FCaseInsensitive, FPartialKey);
  } else {
    Conjoin(this, FRootExprNode, std::move(node), FCaseInsensitive, FPartialKey);
  }
}

void TADLExpression::AddJoinCondition(TADLExpression* expression) {
  TreeChanged();
  if (expression == nullptr) throw EADLException(12168, msg::SNilPointer);
  if (expression->IsEmpty()) return;
  TNodePtr moved = expression->ReleaseRootExprNode();
  moved->SetParentExprOfTree(this);
  Conjoin(this, FRootExprNode, std::move(moved), true, false);
}

bool TADLExpression::HasJoinCondition(TADLAOBase* ao1, TADLAOBase* ao2) const {
  const bool conjunction = IsAndNode(FRootExprNode.get());
  for (int32_t i = 0; i < ConjunctCount(); ++i)
    if (TADLExprNode* conjunct = Conjunct(i); conjunct != nullptr && IsJoinConjunct(conjunct, conjunction, ao1, ao2))
      return true;
  return false;
}

int32_t TADLExpression::ExtractJoinConditions(TADLAOBase* ao1, TADLAOBase* ao2, TADLFieldsBase& fieldList1,
                                              TADLFieldsBase& fieldList2) {
  TreeChanged();
  const bool conjunction = IsAndNode(FRootExprNode.get());
  const std::vector<TNodePtr> taken = TakeConjuncts(
      [&](TADLExprNode* conjunct) { return IsJoinConjunct(conjunct, conjunction, ao1, ao2); });
  for (const TNodePtr& condition : taken) {
    fieldList1.Append(ItemOf(condition->Child(0)));
    fieldList2.Append(ItemOf(condition->Child(1)));
  }
  return static_cast<int32_t>(taken.size());
}

bool TADLExpression::TryExtractIndexScanConditionsFromNode(TADLExprNode* node, const TADLIndexDefs& indexDefs,
                                                           TADLScanSearchConditionArray& scanConditions,
                                                           TADLExtractedConditions& extractedConditionsInfo) {
  if (auto* comparison = dynamic_cast<TADLExprNodeComparison*>(node)) {
    for (int32_t i = 0; i < indexDefs.Count(); ++i) {
      const TADLIndexDef& indexDef = *indexDefs.GetIndexDef(i);
      if (!comparison->CanUseIndex(indexDef)) continue;
      comparison->AddAsIndexScanCondition(scanConditions, indexDef, extractedConditionsInfo, this);
      return true;
    }
    return false;
  }
  // A LIKE's range and IS NULL stay out of kept conditions, which hold
  // comparisons only (a Locate's search has neither).
  auto* bounding = node != nullptr && (node->Operator() == doLIKE || node->Operator() == doISNULL)
                       ? dynamic_cast<TADLExprNodeBoolean*>(node)
                       : nullptr;
  if (bounding == nullptr || FKeepsIndexScanConditions) return false;
  for (int32_t i = 0; i < indexDefs.Count(); ++i) {
    const TADLIndexDef& indexDef = *indexDefs.GetIndexDef(i);
    if (!bounding->CanBoundIndex(indexDef)) continue;
    const std::size_t before = extractedConditionsInfo.size();
    bounding->AddAsIndexRange(scanConditions, indexDef, extractedConditionsInfo, this);
    return extractedConditionsInfo.size() > before;
  }
  return false;
}

bool TADLExpression::HasIndexServedConjunct(const TADLIndexDefs& indexDefs) const {
  for (int32_t i = 0; i < ConjunctCount(); ++i) {
    TADLExprNode* conjunct = Conjunct(i);
    auto* comparison = dynamic_cast<TADLExprNodeComparison*>(conjunct);
    auto* like = comparison == nullptr && conjunct != nullptr && conjunct->Operator() == doLIKE
                     ? dynamic_cast<TADLExprNodeBoolean*>(conjunct)
                     : nullptr;
    for (int32_t j = 0; j < indexDefs.Count(); ++j) {
      const TADLIndexDef& indexDef = *indexDefs.GetIndexDef(j);
      if ((comparison != nullptr && comparison->CanUseIndex(indexDef)) || (like != nullptr && like->CanBoundIndex(indexDef)))
        return true;
    }
  }
  return false;
}

bool TADLExpression::ExtractIndexScanConditions(const TADLIndexDefs& indexDefs,
                                                TADLScanSearchConditionArray& scanConditions,
                                                TADLExtractedConditions& extractedConditionsInfo) {
  if (FKeepsIndexScanConditions) {
    AppendKeptIndexScanConditions(indexDefs, scanConditions, extractedConditionsInfo);
    return false;
  }
  // When every conjunct is answered whole by its key conditions (one or two
  // comparisons, IS NULL), lifting them would leave the tree empty for the
  // search and rebuild it afterwards: they stay where they are, and the key
  // conditions decide in the tree's place. A LIKE's range only narrows the
  // scan: its node stays to test each record anyway.
  const std::size_t first = extractedConditionsInfo.size();
  const bool everyConjunct = AddIndexScanConditions(indexDefs, scanConditions, extractedConditionsInfo);
  const auto added = extractedConditionsInfo.begin() + static_cast<std::ptrdiff_t>(first);
  if (everyConjunct && std::none_of(added, extractedConditionsInfo.end(), [](const auto& e) { return e.StaysInTree; })) {
    for (auto it = added; it != extractedConditionsInfo.end(); ++it) it->StaysInTree = true;
    return true;
  }
  RemoveExtractedNodes(extractedConditionsInfo);
  return false;
}

void TADLExpression::SetKeepsIndexScanConditions(bool keep) {
  if (!keep) ReturnKeptIndexScanConditions();
  FKeepsIndexScanConditions = keep;
}

void TADLExpression::AppendKeptIndexScanConditions(const TADLIndexDefs& indexDefs,
                                                   TADLScanSearchConditionArray& scanConditions,
                                                   TADLExtractedConditions& extractedConditionsInfo) {
  TreeChanged();
  if (FKeptIndexConditions && !FKeptIndexConditions->LiftedFor(indexDefs)) ReturnKeptIndexScanConditions();
  if (!FKeptIndexConditions) {
    auto kept = std::make_unique<TADLKeptIndexConditions>();
    kept->Remember(indexDefs);
    const int32_t firstCondition = scanConditions.Count;
    const std::size_t firstRecord = extractedConditionsInfo.size();
    // A failure leaves the records with the caller, who puts them back.
    LiftIndexScanConditions(indexDefs, scanConditions, extractedConditionsInfo);
    for (int32_t i = firstCondition; i < scanConditions.Count; ++i)
      kept->Conditions.push_back(*scanConditions.Items[static_cast<std::size_t>(i)]);
    const auto first = extractedConditionsInfo.begin() + static_cast<std::ptrdiff_t>(firstRecord);
    kept->Lifted.assign(std::make_move_iterator(first), std::make_move_iterator(extractedConditionsInfo.end()));
    extractedConditionsInfo.erase(first, extractedConditionsInfo.end());
    FKeptIndexConditions = std::move(kept);
    return;
  }
  TADLKeptIndexConditions& kept = *FKeptIndexConditions;
  extractedConditionsInfo.reserve(extractedConditionsInfo.size() + kept.Lifted.size());
  try {
    for (TADLExtractedCondition& lifted : kept.Lifted)
      static_cast<TADLExprNodeComparison*>(lifted.Node)->WriteIndexKey(lifted.KeyRecordBuffer);
  } catch (...) {
    // Returned with the search's own records, as a failed lift's are.
    for (TADLExtractedCondition& lifted : kept.Lifted) extractedConditionsInfo.push_back(std::move(lifted));
    FKeptIndexConditions.reset();
    throw;
  }
  for (const TADLScanSearchCondition& condition : kept.Conditions) scanConditions.AddCondition(condition);
}

void TADLExpression::ReturnKeptIndexScanConditions() {
  if (!FKeptIndexConditions) return;
  TADLExtractedConditions lifted = std::move(FKeptIndexConditions->Lifted);
  FKeptIndexConditions.reset();
  TreeChanged();
  ReturnConditionsToExpressions(lifted);
}

void TADLExpression::LiftIndexScanConditions(const TADLIndexDefs& indexDefs,
                                             TADLScanSearchConditionArray& scanConditions,
                                             TADLExtractedConditions& extractedConditionsInfo) {
  AddIndexScanConditions(indexDefs, scanConditions, extractedConditionsInfo);
  RemoveExtractedNodes(extractedConditionsInfo);
}

bool TADLExpression::AddIndexScanConditions(const TADLIndexDefs& indexDefs,
                                            TADLScanSearchConditionArray& scanConditions,
                                            TADLExtractedConditions& extractedConditionsInfo) {
  const bool conjunction = IsAndNode(FRootExprNode.get());
  const int32_t count = ConjunctCount();
  bool every = count > 0;
  for (int32_t i = 0; i < count; ++i) {
    if (TryExtractIndexScanConditionsFromNode(Conjunct(i), indexDefs, scanConditions, extractedConditionsInfo))
      extractedConditionsInfo.back().Position = conjunction ? i : -1;
    else
      every = false;
  }
  return every;
}

void TADLExpression::RemoveExtractedNodes(TADLExtractedConditions& extractedConditionsInfo) {
  // A tree nothing leaves keeps its compiled program.
  for (TADLExtractedCondition& extracted : extractedConditionsInfo) {
    if (extracted.Expression != this || extracted.DetachedNode || extracted.Node == nullptr || extracted.StaysInTree)
      continue;
    TreeChanged();
    if (extracted.Node == FRootExprNode.get()) {
      extracted.DetachedNode = std::move(FRootExprNode);
      continue;
    }
    int32_t index = -1;
    for (int32_t i = 0; FRootExprNode && i < FRootExprNode->ChildrenCount() && index < 0; ++i)
      if (FRootExprNode->Child(i) == extracted.Node) index = i;
    if (index < 0) throw EADLException(20059, msg::SInvalidIndexNoIndexOf);
    extracted.DetachedNode = FRootExprNode->DeleteChild(index);
    if (FRootExprNode->ChildrenCount() == 0) FRootExprNode.reset();
  }
}

std::unique_ptr<TADLExpression> TADLExpression::ExtractFilterConditionsAssignedToSourceDataset(TADLAOBase* ao) {
  TreeChanged();
  bool any = false;
  for (int32_t i = 0; i < ConjunctCount() && !any; ++i)
    any = Conjunct(i) != nullptr && Conjunct(i)->RefersOnlyToSourceDataset(ao);
  if (!any) return nullptr;
  auto extracted = std::make_unique<TADLExpression>(nullptr, nullptr);
  extracted->Assign(*this, false);
  std::vector<TNodePtr> taken =
      TakeConjuncts([ao](TADLExprNode* conjunct) { return conjunct->RefersOnlyToSourceDataset(ao); });
  TNodePtr root;
  for (TNodePtr& node : taken) Conjoin(extracted.get(), root, std::move(node), true, false);
  root->SetParentExprOfTree(extracted.get());
  extracted->SetRootExprNode(std::move(root));
  extracted->AssignCursor(ao->SourceDatasetCursor());
  return extracted;
}

void TADLExpression::ExtractFilterConditionsAssignedToAO(TADLAOBase* ao, TADLList& extractedConditions) {
  for (int32_t i = 0; i < ConjunctCount(); ++i) {
    TADLExprNode* conjunct = Conjunct(i);
    if (conjunct != nullptr && conjunct->CanBeAssigned(ao)) extractedConditions.Add(conjunct);
  }
}

// Conditions of a WHERE clause go down only to the inputs whose rows they
// may drop: not into the null-supplying side of an outer join, whose
// NULL-extended rows the condition must still see. An ON condition of an
// inner join goes into both inputs and the join; of an outer join only into
// its null-supplying input (what it drops there comes back NULL-extended),
// never into the preserved input or the join, where it would drop preserved
// rows: such parts stay in the condition for the caller to refuse. A HAVING
// condition stays above the grouping. The root operator of a sub-query
// takes every conjunct still left (it can refer to the outer query's
// columns).
bool TADLExpression::ApplyFilterParts(TADLAOBase* ao, bool bHaving, bool bJoinOn, bool bSubQuery, bool bRootAO) {
  TreeChanged();
  bool intoLeft = !bHaving;
  bool intoRight = !bHaving;
  bool intoThis = true;
  if (!bHaving && ao->IsJoin()) {
    switch (ao->JoinType()) {
      case ajtLeftOuter: (bJoinOn ? intoLeft : intoRight) = false; break;
      case ajtRightOuter: (bJoinOn ? intoRight : intoLeft) = false; break;
      case ajtFullOuter: intoLeft = intoRight = false; break;
      default: break;
    }
    intoThis = !bJoinOn || ao->JoinType() == ajtInner || ao->JoinType() == ajtCross;
  }
  if (intoLeft && ao->LeftAO() != nullptr) ApplyFilterParts(ao->LeftAO(), bHaving, false, bSubQuery, false);
  if (intoRight && ao->RightAO() != nullptr) ApplyFilterParts(ao->RightAO(), bHaving, false, bSubQuery, false);
  if (!FRootExprNode) return false;

  bool movedAsSubQueryRoot = false;
  if (!intoThis) return false;
  auto moves = [&](TADLExprNode* conjunct) {
    if (conjunct->CanBeAssigned(ao)) return true;
    if (!(bRootAO && bSubQuery)) return false;
    movedAsSubQueryRoot = true;
    return true;
  };
  auto filter = std::make_unique<TADLExpression>(LSession, LParams, nullptr, LSQLCommand, LStoredFunction);
  std::vector<TNodePtr> moved = TakeConjuncts(moves);
  TADLExpression* oldFilter = ao->FilterExpr();
  TNodePtr combined = oldFilter != nullptr ? oldFilter->ReleaseRootExprNode() : nullptr;
  for (TNodePtr& node : moved) Conjoin(filter.get(), combined, std::move(node), true, false);
  if (combined) {
    combined->SetParentExprOfTree(filter.get());
    filter->SetRootExprNode(std::move(combined));
    ao->SetFilter(std::move(filter));
  } else if (oldFilter != nullptr) {
    ao->SetFilter(nullptr);
  }
  return movedAsSubQueryRoot;
}

bool TADLExpression::IsIncompatible() {
  for (int32_t i = 0; i < ConjunctCount(); ++i) {
    auto* comparison = dynamic_cast<TADLExprNodeComparison*>(Conjunct(i));
    if (comparison != nullptr && comparison->IsIncompatible()) return true;
  }
  return false;
}

bool TADLExpression::RejectsNullsOf(TADLAOBase* nullSide, TADLAOBase* other) const {
  auto onlyIn = [&](TADLExprNode* node) {
    auto* field = dynamic_cast<TADLExprNodeField*>(node);
    return field != nullptr && nullSide->FieldExists(field->FieldName(), field->TableName(), false, nullptr, false) == 1 &&
           other->FieldExists(field->FieldName(), field->TableName(), false, nullptr, false) == 0;
  };
  auto notNullConstant = [](TADLExprNode* node) {
    auto* constant = dynamic_cast<TADLExprNodeConst*>(node);
    return constant != nullptr && !constant->GetDataValue()->IsNull();
  };
  for (int32_t i = 0; i < ConjunctCount(); ++i) {
    auto* comparison = dynamic_cast<TADLExprNodeComparison*>(Conjunct(i));
    if (comparison == nullptr || comparison->ChildrenCount() != 2) continue;
    const TADLDataOperator op = comparison->Operator();
    const bool ordering = op == doNE || op == doGT || op == doLT || op == doGE || op == doLE;
    if (op != doEQ && !(ordering && comparison->TrueFalseNullLogic())) continue;
    TADLExprNode* a = comparison->Child(0);
    TADLExprNode* b = comparison->Child(1);
    if ((onlyIn(a) && notNullConstant(b)) || (onlyIn(b) && notNullConstant(a))) return true;
  }
  return false;
}

}  // namespace adl
