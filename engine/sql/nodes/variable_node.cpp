/*
 * Resolves a variable reference in an expression to a live parameter entry. Value, type and size
 * requests go through Entry, which either searches the session's list by name or indexes the
 * parent expression's local list by position. The constructor decides which of the two applies,
 * and Assign carries that decision over to a copy. Callers pass in the error codes, so one lookup
 * can report a different number for each request.
 */
#include "engine/sql/nodes/variable_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/seams/sql_nodes.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// The session's variable of that name, appended as a NULL when missing;
// code for a session that keeps no variables.
TADLSQLParam* SessionVariable(TADLBaseSession& session, std::u16string_view name, int32_t code) {
  if (session.SessionVariables() == nullptr) throw EADLException(code, msg::SNilPointer);
  TADLSQLParams& variables = *session.SessionVariables();
  const uint32_t hash = GetNameHashW(name, true);
  for (int32_t i = 0; i < variables.Count(); ++i) {
    TADLSQLParam* variable = variables.GetValue(i);
    if (IsSameName(hash, name, variable->NameCRC(), variable->Name())) return variable;
  }
  // Reached only after the whole list was searched, so a later read finds this entry instead of
  // adding another.
  TADLSQLParam* variable = variables.AddCreated();
  variable->SetName(name);
  return variable;
}

}  // namespace

// FIsSessionVar is declared before FParamIndex, so it is already set when the last initialiser
// reads it. "@x" with index 3 and no stored function keeps -1; with a stored function it keeps 3.
TADLExprNodeVariable::TADLExprNodeVariable(TADLExpression* parentExpr, std::u16string_view name,
                                           TADLStoredFunction* storedFunction, int32_t paramIndex)
    : TADLExprNode(parentExpr, false, false),
      FName(name),
      FIsSessionVar(storedFunction == nullptr && IsSessionVariableName(name)),
      LStoredFunction(storedFunction),
      FParamIndex(FIsSessionVar ? -1 : paramIndex) {}

TADLExprNodeVariable::~TADLExprNodeVariable() = default;

TADLSQLParam* TADLExprNodeVariable::Entry(int32_t noParentCode, int32_t noListCode, int32_t outsideCode) {
  if (LParentExpr == nullptr) throw EADLException(noParentCode, msg::SNilPointer);
  if (FIsSessionVar) {
    if (LParentExpr->Session() == nullptr) throw EADLException(noParentCode, msg::SNilPointer);
    return SessionVariable(*LParentExpr->Session(), FName, noParentCode);
  }
  const TADLSQLParams* params = LParentExpr->LocalParams();
  if (params == nullptr) throw EADLException(noListCode, msg::SNilPointer);
  // With three entries the indexes 0 to 2 pass and 3 raises outsideCode.
  if (FParamIndex < 0 || FParamIndex >= params->Count())
    throw EADLException(outsideCode, msg::SInvalidParameterIndex, {FName, FParamIndex, params->Count()});
  return params->GetValue(FParamIndex);
}

TADLVariant* TADLExprNodeVariable::GetDataValue() { return Entry(12120, 12123, 12121); }

TADLAdvancedFieldType TADLExprNodeVariable::GetDataType() {
  if (LParentExpr == nullptr) throw EADLException(12124, msg::SNilPointer);
  // The type of a local variable may be asked while no list is bound: the answer is then
  // aftUnknown, where GetDataSize throws in the same state.
  if (!FIsSessionVar) {
    const TADLSQLParams* params = LParentExpr->LocalParams();
    if (params == nullptr || FParamIndex < 0 || FParamIndex >= params->Count()) return aftUnknown;
  }
  return Entry(12124, 12124, 12124)->AdvDataType();
}

int32_t TADLExprNodeVariable::GetDataSize() { return Entry(12125, 12128, 12129)->MaxStrLen(); }

TADLExprNode::TNodePtr TADLExprNodeVariable::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // Only the parent matters here; Assign replaces the name, the kind, the index and the stored
  // function.
  return std::make_unique<TADLExprNodeVariable>(parentExpr, u"", nullptr, 0);
}

void TADLExprNodeVariable::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast is unchecked, so source has to be a variable node as well.
  const auto& variable = static_cast<const TADLExprNodeVariable&>(*source);
  FName = variable.FName;
  FIsSessionVar = variable.FIsSessionVar;
  FParamIndex = variable.FParamIndex;
  LStoredFunction = variable.LStoredFunction;
}

std::string TADLExprNodeVariable::DescriptionArguments() const {
  return rtl::WideToAnsi(FName) + "," + std::to_string(FParamIndex);
}

}  // namespace adl
