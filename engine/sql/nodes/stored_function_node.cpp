/*
 * Evaluates a stored-function call inside an expression. GetDataValue looks the function up,
 * copies its parameter list, fills it from the argument expressions and lets the function write
 * its result into the node's value. Type and size come from a lighter lookup that does not need
 * the parsed body. The binding and inspection methods mostly pass the request on to the arguments,
 * which must be bound before the node is evaluated if they read columns.
 */
#include "engine/sql/nodes/stored_function_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expressions.h"
#include "engine/sql/functions/function_catalog.h"
#include "engine/sql/functions/stored_function.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using TLookup = std::shared_ptr<TADLStoredFunction> (*)(TADLBaseSession*, std::u16string_view);

// The function the node calls, held for the caller: parsed to run it
// (AcquireStoredFunction), or only as far as its result for the type and
// size the parser asks for (AcquireCallSignature: the parse of one body
// never parses another's); code when none has the name.
std::shared_ptr<TADLStoredFunction> RequireFunction(TADLExpression* parentExpr, const std::u16string& name,
                                                    int32_t code, TLookup lookup) {
  // Without a parent expression the lookup gets a null session. GetDataValue rules that case out
  // beforehand; GetDataType and GetDataSize do not.
  std::shared_ptr<TADLStoredFunction> function = lookup(parentExpr != nullptr ? parentExpr->Session() : nullptr, name);
  if (!function) throw EADLException(code, msg::SCannotFindFunction, {name});
  return function;
}

}  // namespace

TADLExprNodeStoredFunction::TADLExprNodeStoredFunction(TADLExpression* parentExpr,
                                                       std::u16string_view storedFunctionName,
                                                       std::unique_ptr<TADLExpressions> params)
    : TADLExprNode(parentExpr, false, false), FParams(std::move(params)), FStoredFunctionName(storedFunctionName) {}

TADLExprNodeStoredFunction::~TADLExprNodeStoredFunction() = default;

// The returned pointer is the node's own FValue, so the next evaluation overwrites it.
TADLVariant* TADLExprNodeStoredFunction::GetDataValue() {
  if (LParentExpr == nullptr) throw EADLException(12122, msg::SNilPointer);
  // This reference must last until Execute returns: it keeps the function alive if the catalogue
  // drops it meanwhile.
  const std::shared_ptr<TADLStoredFunction> function =
      RequireFunction(LParentExpr, FStoredFunctionName, 12472, AcquireStoredFunction);
  // A new list for each evaluation, so a recursive call or an earlier row leaves no values behind.
  std::unique_ptr<TADLSQLParams> callParams = function->GetParams();
  const int32_t count = FParams ? FParams->Count() : 0;
  // Arguments match entries by position. Entries beyond the last argument keep the values
  // GetParams copied.
  for (int32_t i = 0; callParams && i < count && i < callParams->Count(); ++i) {
    TADLExpression* argument = FParams->GetValue(i);
    // An argument may read the caller's variables.
    argument->SetLocalParams(LParentExpr->LocalParams());
    // The value only: the call's entries keep their names (an argument
    // named RESULT must not stand in for the result).
    callParams->GetValue(i)->Assign(argument->GetValue(true), true);
  }
  // The arguments are already evaluated, so in F(F(1)) the inner call has finished and given back
  // its nesting level before the outer one takes its own.
  function->Execute(LParentExpr->Session(), callParams.get(), &FValue);
  return &FValue;
}

TADLAdvancedFieldType TADLExprNodeStoredFunction::GetDataType() {
  // The temporary shared_ptr holds the function until the end of this statement, long enough to
  // read the type by value.
  return BaseFieldTypeToAdvancedFieldType(
      RequireFunction(LParentExpr, FStoredFunctionName, 12473, AcquireCallSignature)->ResultType());
}

int32_t TADLExprNodeStoredFunction::GetDataSize() {
  return RequireFunction(LParentExpr, FStoredFunctionName, 12474, AcquireCallSignature)->ResultTypeSize();
}

namespace {

// Visits the argument expressions in order; a null list has none.
template <typename Action>
void ForEachArgument(TADLExpressions* params, Action action) {
  for (int32_t i = 0; params != nullptr && i < params->Count(); ++i) action(*params->GetValue(i));
}

// Tests the root node of each argument and stops at the first failure. An argument without a root
// is skipped, and a call without arguments passes.
template <typename Test>
bool AllArguments(TADLExpressions* params, Test test) {
  for (int32_t i = 0; params != nullptr && i < params->Count(); ++i) {
    TADLExprNode* root = params->GetValue(i)->RootExprNode();
    if (root != nullptr && !test(*root)) return false;
  }
  return true;
}

}  // namespace

void TADLExprNodeStoredFunction::AssignAO(TADLAOBase* ao) {
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) { argument.AssignAO(ao); });
}

void TADLExprNodeStoredFunction::AssignCursor(TADLCursor* cursor) {
  // The base class binds its part first, then each argument binds its own nodes.
  TADLExprNode::AssignCursor(cursor);
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) { argument.AssignCursor(cursor); });
}

void TADLExprNodeStoredFunction::AssignCursorBuffer(uint8_t* buffer) {
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) { argument.AssignCursorBuffer(buffer); });
}

bool TADLExprNodeStoredFunction::RefersOnlyToSourceDataset(TADLAOBase* ao) {
  return AllArguments(FParams.get(), [&](TADLExprNode& root) { return root.RefersOnlyToSourceDataset(ao); });
}

bool TADLExprNodeStoredFunction::FieldLinkedToAOExists(TADLAOBase* ao) {
  // "Some argument is linked" is asked as "not all are unlinked". For F(A, 5) with A linked to ao,
  // the test fails at A and the answer is true; without arguments it is false.
  return !AllArguments(FParams.get(), [&](TADLExprNode& root) { return !root.FieldLinkedToAOExists(ao); });
}

bool TADLExprNodeStoredFunction::CanBeAssigned(TADLAOBase* ao) {
  return AllArguments(FParams.get(), [&](TADLExprNode& root) { return root.CanBeAssigned(ao); });
}

void TADLExprNodeStoredFunction::ExtractAllParameterNodes(TADLList& nodeList) {
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) { argument.ExtractAllParameterNodes(nodeList); });
}

void TADLExprNodeStoredFunction::CheckInvalidFieldNames() {
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) { argument.CheckInvalidFieldNames(); });
}

// The context must be set before the argument's own update, which passes on what it finds there.
// Without a parent expression the arguments keep the context they have.
void TADLExprNodeStoredFunction::UpdateExpressionParams() {
  ForEachArgument(FParams.get(), [&](TADLExpression& argument) {
    if (LParentExpr != nullptr) {
      argument.SetSession(LParentExpr->Session());
      argument.SetLocalParams(LParentExpr->LocalParams());
      argument.SetStoredFunction(LParentExpr->StoredFunction());
    }
    argument.UpdateExpressionParams();
  });
}

TADLExprNode::TNodePtr TADLExprNodeStoredFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // A shell without name or arguments; Assign has to fill it before use.
  return std::make_unique<TADLExprNodeStoredFunction>(parentExpr, u"", nullptr);
}

void TADLExprNodeStoredFunction::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The cast is unchecked: source must be a node of this class.
  const auto& call = static_cast<const TADLExprNodeStoredFunction&>(*source);
  FParams.reset();
  if (call.FParams) {
    // The copy builds its own argument list, since each node owns and rebinds its arguments.
    FParams = std::make_unique<TADLExpressions>();
    FParams->Assign(call.FParams.get());
  }
  FStoredFunctionName = call.FStoredFunctionName;
}

std::string TADLExprNodeStoredFunction::DescriptionArguments() const {
  // A call of TOTAL with two arguments gives "TOTAL,2".
  return rtl::WideToAnsi(FStoredFunctionName) + "," + std::to_string(FParams ? FParams->Count() : 0);
}

}  // namespace adl
