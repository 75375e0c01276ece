/*
 * Evaluates a query nested in an expression: as a single value, or as the truth value of EXISTS,
 * IN, ANY or ALL. Prepare opens the query once and finds out whether it is correlated, that is,
 * reads columns of the enclosing statement. An uncorrelated query runs then, and again only after
 * a parameter has changed; a correlated one runs at every evaluation and needs its outer columns
 * bound first. Evaluate turns the rows into an answer, kept in FValue for GetDataValue and in
 * FResult for GetBooleanValue.
 */
#include "engine/sql/nodes/subquery_node.h"

#include <cstring>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/node/field_node.h"
#include "engine/sql/operators/ao.h"
#include "engine/sql/statements/sql_union.h"

namespace adl {
namespace {

// Whether a comparison's outcome satisfies the operator of ANY or ALL.
bool Satisfies(TADLDataOperator op, TADLCompareResult result) {
  // Comparisons with NULL have results of their own, so doNE lists lower and greater; a plain "not
  // equal" test would let NULL through. Operators not listed count as equality.
  switch (op) {
    case doNE: return result == cmprLower || result == cmprGreater;
    case doGT: return result == cmprGreater;
    case doLT: return result == cmprLower;
    case doGE: return result == cmprEqual || result == cmprGreater;
    case doLE: return result == cmprEqual || result == cmprLower;
    default: return result == cmprEqual;
  }
}

bool InvolvesNull(TADLCompareResult result) {
  return result == cmprLeftNull || result == cmprRightNull || result == cmprBothNull;
}

// The same type, nullness and bytes.
bool SameValue(const TADLVariant& a, const TADLVariant& b) {
  // Errs towards "different": the same number in another type counts as a change and merely costs
  // one more run.
  if (a.DataType() != b.DataType() || a.IsNull() != b.IsNull()) return false;
  if (a.IsNull()) return true;
  return a.DataSize() == b.DataSize() &&
         std::memcmp(a.PData(), b.PData(), static_cast<std::size_t>(a.DataSize())) == 0;
}

}  // namespace

TADLExprNodeSubQuery::TADLExprNodeSubQuery(TADLExpression* parentExpr, TADLDataOperator op,
                                           std::unique_ptr<TADLSQLUnion> query, bool bNot, TNodePtr sourceNode,
                                           TADLDataOperator comparisonOperator, bool caseInsensitive,
                                           bool partialKey)
    : TADLExprNode(parentExpr, op, caseInsensitive, partialKey),
      FQuery(std::move(query)),
      FNot(bNot),
      FComparisonOperator(comparisonOperator) {
  // IN, ANY and ALL read SourceNode() without a null check later on, so the operand is enforced
  // here.
  if (sourceNode == nullptr && op != doSubQuery && op != doSubQueryEXISTS)
    throw EADLException(10850, msg::SSubQueryWithoutArgument);
  if (sourceNode != nullptr) AddChild(std::move(sourceNode));
}

TADLExprNodeSubQuery::~TADLExprNodeSubQuery() = default;

// The code passed in tells from which step the error came.
TADLAO& TADLExprNodeSubQuery::RootAO(int32_t code) const {
  TADLAO* root = FQuery != nullptr ? FQuery->RootAO() : nullptr;
  if (root == nullptr) throw EADLException(code, msg::SNilPointer);
  return *root;
}

// Runs once per query; Assign resets FPrepared. Almost every other method calls it first, so even
// a question about the type of a single-value sub-query can open and run the query.
void TADLExprNodeSubQuery::Prepare() {
  if (FPrepared) return;
  // The statement holding the expression is the query's enclosing scope.
  if (LParentExpr != nullptr && LParentExpr->SQLCommand() != nullptr) FQuery->SetOuterScope(LParentExpr->SQLCommand());
  // The outer scope has to be set by now, because preparing the query is what finds the references
  // to it.
  FCorrelated = FQuery->PrepareSubQuery(FOperator == doSubQueryIN);
  TADLList params(0, 16, 1024);
  RootAO(12424).ExtractAllParameterNodes(params);
  FParamNodes.clear();
  FParamValues.clear();
  for (int32_t i = 0; i < params.Count(); ++i) {
    // Borrowed pointers into the query, valid only while FQuery lives. FParamValues[i] is the slot
    // for the value of FParamNodes[i] at the last run.
    FParamNodes.push_back(static_cast<TADLExprNode*>(params.GetItem(i)));
    FParamValues.push_back(std::make_unique<TADLVariant>());
  }
  if (FOperator == doSubQuery) {
    TADLAO& root = RootAO(12422);
    // A single-value sub-query takes type and size from its first result column; the other forms
    // are logical.
    FResultFieldNo = root.GetFirstResultFieldNo();
    FDataType = root.GetFieldType(FResultFieldNo);
    FDataSize = root.GetFieldSize(FResultFieldNo);
  } else {
    FDataType = aftBoolean;
    FDataSize = 0;
  }
  FBaseType = AdvancedFieldTypeToBaseFieldType(FDataType);
  FValue.Clear(FBaseType);
  FPrepared = true;
  if (!FCorrelated) RunUncorrelated();
}

// Notes the parameter values before running, so that ParamValuesChanged compares against what this
// run used.
void TADLExprNodeSubQuery::RunUncorrelated() {
  for (std::size_t i = 0; i < FParamNodes.size(); ++i) {
    const TADLVariant* value = FParamNodes[i]->GetDataValue();
    if (value != nullptr) FParamValues[i]->Assign(value, true);
  }
  FQuery->ExecuteSubQuery();
  // These two forms have no operand, so one answer serves every row and is stored in both FValue
  // and FResult. IN, ANY and ALL depend on the operand and are evaluated for each request.
  if (FOperator == doSubQuery || FOperator == doSubQueryEXISTS) {
    Evaluate(false);
    FResult = TruthOfValue();
  }
}

// If the last run used 5 and the parameter now holds 6, the rows are stale and the query must run
// again.
bool TADLExprNodeSubQuery::ParamValuesChanged() const {
  for (std::size_t i = 0; i < FParamNodes.size(); ++i) {
    const TADLVariant* value = FParamNodes[i]->GetDataValue();
    if (value != nullptr && !SameValue(*value, *FParamValues[i])) return true;
  }
  return false;
}

bool TADLExprNodeSubQuery::Correlated() {
  Prepare();
  return FCorrelated;
}

bool TADLExprNodeSubQuery::IsCorrelatedSubQuery() const {
  // The cast is needed because the answer exists only after Prepare, which changes the node.
  return const_cast<TADLExprNodeSubQuery*>(this)->Correlated();
}

void TADLExprNodeSubQuery::RunCorrelated() {
  // Called for its check alone: error 12423 when there is no root operator.
  RootAO(12423);
  // LAO comes from AssignAO, so a correlated query cannot be evaluated before the node is bound to
  // an operator.
  if (LAO == nullptr) throw EADLException(12426, msg::SNilPointer);
  FQuery->ExecuteSubQuery();
}

TADLVariant* TADLExprNodeSubQuery::GetDataValue() {
  Prepare();
  if (!FCorrelated && ParamValuesChanged()) RunUncorrelated();
  if (FCorrelated) {
    RunCorrelated();
    // An uncorrelated single value or EXISTS skips both branches and returns the FValue that
    // RunUncorrelated left.
    Evaluate(false);
  } else if (FOperator != doSubQuery && FOperator != doSubQueryEXISTS) {
    Evaluate(false);
  }
  return &FValue;
}

bool TADLExprNodeSubQuery::GetBooleanValue() {
  Prepare();
  if (!FCorrelated && ParamValuesChanged()) RunUncorrelated();
  if (FCorrelated) {
    RunCorrelated();
    // For a single value Evaluate fills only FValue, whatever its argument, so the truth value is
    // derived afterwards.
    if (FOperator == doSubQuery) {
      Evaluate(false);
      FResult = TruthOfValue();
    } else {
      Evaluate(true);
    }
  } else if (SourceNode() != nullptr) {
    Evaluate(true);
  }
  return FResult;
}

// With booleanOnly the answer goes to FResult and FValue may be stale; otherwise FValue is set. A
// single value always goes to FValue.
void TADLExprNodeSubQuery::Evaluate(bool booleanOnly) {
  TADLAO& root = RootAO(12423);
  switch (FOperator) {
    case doSubQuery: {
      // Read from the result table: the root's own row state (a grouping
      // over no rows) no longer applies once it has materialised.
      if (FResultDatasetFieldNo < 0) FResultDatasetFieldNo = root.GetFirstResultDatasetFieldNo();
      auto& rows = static_cast<TADLDataSet&>(*FQuery->GetResultDataset());
      // Only the first row counts, further rows are ignored; no row at all gives a NULL of the
      // prepared type.
      rows.First();
      if (rows.Eof()) {
        FValue.Clear(FBaseType);
      } else {
        rows.GetFieldValue(FValue, FResultDatasetFieldNo, false, true);
        if (FValue.DataType() != FBaseType && !FValue.IsNull()) FValue.Cast(FBaseType);
      }
      return;
    }
    case doSubQueryIN:
      EvaluateIn();
      break;
    case doSubQueryEXISTS: {
      root.First();
      // Comparing with FNot negates: NOT EXISTS over no rows is false != true, hence true.
      const bool answer = !root.Eof() != FNot;
      if (booleanOnly)
        FResult = answer;
      else
        FValue.SetAsBoolean(answer);
      return;
    }
    case doSubQueryANY:
    case doSubQueryALL:
      EvaluateQuantified(FOperator == doSubQueryALL, booleanOnly);
      return;
    default:
      throw EADLException(30116, msg::SUnknownOperator, {static_cast<int32_t>(FOperator)});
  }
  // Only IN gets here; EvaluateIn sets FResult alone, so FValue is filled from it.
  if (!booleanOnly) FValue.SetAsBoolean(FResult);
}

// Searches the result table by key instead of reading all its rows. Sets FResult only.
void TADLExprNodeSubQuery::EvaluateIn() {
  TADLAO& root = RootAO(12423);
  if (FResultDatasetFieldNo < 0) FResultDatasetFieldNo = root.GetFirstResultDatasetFieldNo();
  auto* table = dynamic_cast<TADLTable*>(FQuery->GetResultDataset());
  if (table == nullptr) {
    // Not an indexed table: the same answer by a scan.
    EvaluateQuantified(false, true);
    return;
  }
  const TADLVariant* left = SourceNode()->GetDataValue();
  // A NULL finds nothing, as in an IN list.
  bool found = false;
  if (left != nullptr && !left->IsNull() && !table->IsEmpty()) {
    // SetKey comes first so that the value goes into the search key GotoKey uses.
    table->SetKey();
    table->SetFieldValue(*left, FResultDatasetFieldNo, false);
    found = table->GotoKey();
  }
  // For 5 NOT IN (1, 5) found is true, and true != true gives false. With a NULL operand found
  // stays false, so IN is false and NOT IN true.
  FResult = found != FNot;
}

// Scans the rows until one settles the answer. Also serves IN when the result is not an indexed
// table; then FResult alone is set, whatever booleanOnly says.
void TADLExprNodeSubQuery::EvaluateQuantified(bool all, bool booleanOnly) {
  TADLAO& root = RootAO(12423);
  if (FResultDatasetFieldNo < 0) FResultDatasetFieldNo = root.GetFirstResultDatasetFieldNo();
  auto& rows = static_cast<TADLDataSet&>(*FQuery->GetResultDataset());
  TADLVariant left;
  const TADLVariant* source = SourceNode()->GetDataValue();
  if (source != nullptr) left.Assign(source, true);
  // IN by a scan: equality, two-valued, a NULL finding nothing.
  const bool in = FOperator == doSubQueryIN;
  const TADLDataOperator op = in ? doEQ : FComparisonOperator;
  bool decided = false;
  bool nullSeen = false;
  TADLVariant row;
  for (rows.First(); !rows.Eof() && !decided; rows.Next()) {
    rows.GetFieldValue(row, FResultDatasetFieldNo, false, true);
    const TADLCompareResult result = left.Compare(row, true, FCaseInsensitive, FPartialKey);
    if (InvolvesNull(result))
      nullSeen = true;
    else
      decided = Satisfies(op, result) != all;
  }
  if (in) {
    FResult = decided != FNot;
    return;
  }
  // Three-valued: ANY is true once a row satisfies it, ALL false once one
  // does not; otherwise a NULL comparison leaves the answer unknown.
  const bool known = decided || !nullSeen;
  const bool answer = (decided ? !all : all) != FNot;
  // Unknown counts as false here, even under NOT, while FValue keeps it apart as NULL: 5 = ANY (1,
  // NULL) gives FResult false and a NULL FValue.
  FResult = known && answer;
  if (booleanOnly) return;
  if (known)
    FValue.SetAsBoolean(answer);
  else
    FValue.Clear(bftLogical);
}

// ---- Binding --------------------------------------------------------------------

bool TADLExprNodeSubQuery::OuterColumnsIn(TADLAOBase* ao) {
  // Tells whether ao supplies all the outer columns the query reads. A missing one is remembered
  // by name so that CheckInvalidFieldNames can report it later.
  if (ao == nullptr) return false;
  Prepare();
  if (!FCorrelated) return true;
  const TADLExprNodeField* missing = RootAO(12423).OuterReferences().MissingIn(*ao);
  FMissingTableName = missing != nullptr ? missing->TableName() : u"";
  FMissingFieldName = missing != nullptr ? missing->FieldName() : u"";
  return missing == nullptr;
}

void TADLExprNodeSubQuery::CheckInvalidFieldNames() {
  TADLExprNode::CheckInvalidFieldNames();
  // The names come from an earlier CanBeAssigned; without one there is nothing to report.
  if (!FMissingFieldName.empty())
    throw EADLException(12432, msg::SCannotFindFieldInTable, {FMissingFieldName, FMissingTableName});
}

bool TADLExprNodeSubQuery::CanBeAssigned(TADLAOBase* ao) {
  // The operand is tested first; if it does not fit, the outer columns are not looked at.
  return TADLExprNode::CanBeAssigned(ao) && OuterColumnsIn(ao);
}

bool TADLExprNodeSubQuery::RefersOnlyToSourceDataset(TADLAOBase* ao) {
  // A correlated query runs for each row a cursor tests: inside the scan
  // of the table it may read itself.
  return TADLExprNode::RefersOnlyToSourceDataset(ao) && !Correlated();
}

bool TADLExprNodeSubQuery::ExtractAllExternalFieldNodes(std::unique_ptr<TADLList>& fieldNodes,
                                                        std::unique_ptr<TADLList>& constNodes, TADLAOBase* ao) {
  const bool operand = TADLExprNode::ExtractAllExternalFieldNodes(fieldNodes, constNodes, ao);
  Prepare();
  if (!FCorrelated) return operand;
  if (!fieldNodes) fieldNodes = std::make_unique<TADLList>(0, 16, 1024);
  if (!constNodes) constNodes = std::make_unique<TADLList>(0, 16, 1024);
  // HandOver has to stand on the left: behind "|| operand" it would be skipped whenever the
  // operand already gave true, and the outer columns would be missing from the lists.
  return RootAO(12423).OuterReferences().HandOver(ao, *fieldNodes, *constNodes, LParentExpr) || operand;
}

void TADLExprNodeSubQuery::AssignAO(TADLAOBase* ao) {
  // Becomes null when ao is not a TADLAO; a correlated query then fails with 12426 on evaluation.
  LAO = dynamic_cast<TADLAO*>(ao);
  if (SourceNode() != nullptr) SourceNode()->AssignAO(ao);
  Prepare();
  if (FCorrelated && LAO != nullptr) LAO->AssignExternalFieldNodes(RootAO(12423));
}

void TADLExprNodeSubQuery::AssignCursor(TADLCursor* cursor) {
  Prepare();
  if (FCorrelated) {
    TADLAO& root = RootAO(12423);
    // Makes the outer references read from this cursor, so each run sees the row being tested.
    root.OuterReferences().BindToCursor(cursor, root.Session());
  }
  if (SourceNode() == nullptr) return;
  try {
    SourceNode()->AssignCursor(cursor);
  } catch (const rtl::Exception&) {
    // The operand stays bound to the operator.
  }
}

void TADLExprNodeSubQuery::AssignCursorBuffer(uint8_t* buffer) {
  Prepare();
  // The outer references and the operand must get the same buffer, or they would be read from
  // different rows.
  if (FCorrelated) RootAO(12423).OuterReferences().SetCursorBuffer(buffer);
  if (SourceNode() != nullptr) SourceNode()->AssignCursorBuffer(buffer);
}

// EXISTS, IN, ANY and ALL answer a truth value: their type is known
// without preparing (opening and running) the query.
TADLAdvancedFieldType TADLExprNodeSubQuery::GetDataType() {
  if (FOperator != doSubQuery) return aftBoolean;
  Prepare();
  return FDataType;
}

int32_t TADLExprNodeSubQuery::GetDataSize() {
  if (FOperator != doSubQuery) return 0;
  Prepare();
  return FDataSize;
}

// ---- Copies ---------------------------------------------------------------------

TADLExprNode::TNodePtr TADLExprNodeSubQuery::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // Uses doSubQuery because the constructor refuses most other operators without an operand;
  // Assign puts in the real one.
  return std::make_unique<TADLExprNodeSubQuery>(parentExpr, doSubQuery, nullptr, false, nullptr, doEQ,
                                                FCaseInsensitive, FPartialKey);
}

// Copies the definition but none of the prepared state, so the copy prepares its own query on
// first use.
void TADLExprNodeSubQuery::Assign(const TADLExprNode* source) {
  const auto* subQuery = dynamic_cast<const TADLExprNodeSubQuery*>(source);
  if (subQuery == nullptr) throw EADLException(12192, msg::SNilPointer);
  FPrepared = false;
  FCorrelated = false;
  FDataType = aftUnknown;
  FResultDatasetFieldNo = -1;
  // Cleared before FQuery is reset, since these pointers lead into the old query.
  FParamNodes.clear();
  FParamValues.clear();
  FQuery.reset();
  if (subQuery->FQuery) {
    std::unique_ptr<TADLSQLCommand> copy =
        subQuery->FQuery->MakeCopy(subQuery->FQuery->Session(), subQuery->FQuery->LocalParams());
    // MakeCopy returns the base type; release and reset move ownership to the typed pointer.
    FQuery.reset(static_cast<TADLSQLUnion*>(copy.release()));
  }
  FNot = subQuery->FNot;
  FOperator = subQuery->FOperator;
  FComparisonOperator = subQuery->FComparisonOperator;
  FCaseInsensitive = subQuery->FCaseInsensitive;
  FPartialKey = subQuery->FPartialKey;
  Children.clear();
  if (subQuery->SourceNode() != nullptr) AddChild(subQuery->SourceNode()->MakeCopy(LParentExpr));
}

void TADLExprNodeSubQuery::UpdateExpressionParams() {
  if (FQuery != nullptr && LParentExpr != nullptr) {
    // The new context goes in first, so the query's expressions update from it and not from the
    // old one.
    if (const TADLSQLCommand* owner = LParentExpr->SQLCommand()) FQuery->TakeContext(*owner);
    FQuery->UpdateExpressionParams();
  }
  TADLExprNode::UpdateExpressionParams();
}

void TADLExprNodeSubQuery::ExtractAllParameterNodes(TADLList& nodeList) {
  TADLExprNode::ExtractAllParameterNodes(nodeList);
  // FParamNodes is filled only by Prepare. Handing the nodes on lets the caller see parameters
  // inside the nested query too.
  Prepare();
  for (TADLExprNode* node : FParamNodes) nodeList.Add(node);
}

}  // namespace adl
