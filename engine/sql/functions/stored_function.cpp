/*
 * Holds a parsed function's parameter list and runs its body. A call starts with GetParams, which
 * copies the list; the caller fills in the arguments and hands the copy to Execute. Execute runs a
 * copy of each statement against that one list, then reads RESULT back out of it. The function's
 * own list and statements stay unchanged, so the per-thread nesting count is the only state that
 * calls share.
 */
#include "engine/sql/functions/stored_function.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/sql_params.h"
#include "engine/sql/statements/sql_command.h"

namespace adl {
namespace {

constexpr std::u16string_view ResultName = u"RESULT";

thread_local int32_t NestingDepth = 0;

// A missing list counts as empty, so a procedure without parameters accepts nullptr as callParams.
int32_t CountOf(const TADLSQLParams* params) { return params != nullptr ? params->Count() : 0; }

// Counts one running call on this thread for its lifetime; 12045 for
// functionName when MaxNestingDepth calls are open already.
class TCallNesting {
public:
  explicit TCallNesting(std::u16string_view functionName) {
    // Throws before the increment. A constructor that throws gets no destructor call, so the count
    // stays balanced: with 64 calls open, the 65th fails and the count remains 64.
    if (NestingDepth >= TADLStoredFunction::MaxNestingDepth)
      throw EADLException(12045, msg::SStoredFunctionCallTooDeep,
                          {std::u16string(functionName), TADLStoredFunction::MaxNestingDepth});
    ++NestingDepth;
  }
  ~TCallNesting() { --NestingDepth; }
  // A copy would decrement the count a second time.
  TCallNesting(const TCallNesting&) = delete;
  TCallNesting& operator=(const TCallNesting&) = delete;
};

}  // namespace

TADLStoredFunction::TADLStoredFunction(std::u16string functionName, std::unique_ptr<TADLSQLParams> params,
                                       int32_t paramCount, TADLBaseFieldType resultType, int32_t resultTypeSize)
    : FFunctionName(std::move(functionName)),
      FResultType(resultType),
      FResultTypeSize(resultTypeSize),
      FParams(std::move(params)),
      FParamCount(paramCount) {
  // A procedure keeps the list as passed, possibly nullptr; GetParams then returns nullptr too.
  if (FResultType == bftUnknown) return;
  if (!FParams) FParams = std::make_unique<TADLSQLParams>();
  TADLSQLParam* result = FParams->AddCreated();
  result->SetName(ResultName);
  result->Clear(FResultType);
  if (FResultTypeSize > 0) result->SetMaxStrLen(FResultTypeSize);
}

// Defined here because the unique_ptr members need the complete types that the header only
// forward-declares.
TADLStoredFunction::~TADLStoredFunction() = default;

int32_t TADLStoredFunction::GetParamIndex(std::u16string_view name) const {
  if (!FParams) return -1;
  const uint32_t hash = GetNameHashW(name, true);
  // With duplicate names the first entry wins.
  for (int32_t i = 0; i < FParams->Count(); ++i) {
    const TADLSQLParam* param = FParams->GetValue(i);
    if (IsSameName(hash, name, param->NameCRC(), param->Name())) return i;
  }
  return -1;
}

TADLSQLParam* TADLStoredFunction::FindVariable(std::u16string_view name) const {
  const int32_t index = GetParamIndex(name);
  return index >= 0 ? FParams->GetValue(index) : nullptr;
}

std::unique_ptr<TADLSQLParams> TADLStoredFunction::GetParams() const {
  if (!FParams) return nullptr;
  auto copy = std::make_unique<TADLSQLParams>();
  for (int32_t i = 0; i < FParams->Count(); ++i) {
    const TADLSQLParam* source = FParams->GetValue(i);
    // Entries are added in source order, so an index from GetParamIndex is valid in the copy as
    // well.
    TADLSQLParam* param = copy->AddCreated();
    param->SetMaxStrLen(source->MaxStrLen());
    param->Assign(source, true, true);
  }
  return copy;
}

void TADLStoredFunction::Execute(TADLBaseSession* session, TADLSQLParams* callParams,
                                 TADLVariant* resultValue) const {
  if (FResultType != bftUnknown && resultValue == nullptr) throw EADLException(12118, msg::SNilPointer);
  // Drops the value of an earlier call, which would otherwise survive when the body throws.
  if (resultValue != nullptr) resultValue->Clear(FResultType);
  if (CountOf(callParams) != CountOf(FParams.get()))
    throw EADLException(12114, msg::SInvalidFunctionParamCount,
                        {FFunctionName, CountOf(callParams), CountOf(FParams.get())});
  // Lives until Execute returns or throws, so a failing statement also gives its level back.
  TCallNesting nesting(FFunctionName);
  for (const auto& command : FCommands) {
    // All copies work on the same callParams, which carries values from one statement to the next
    // and finally holds RESULT.
    std::unique_ptr<TADLSQLCommand> copy = command->MakeCopy(session, callParams);
    bool readOnly = true;
    copy->ExecSQL(true, true, readOnly);
  }
  if (FResultType == bftUnknown || resultValue == nullptr) return;
  // RESULT is the list's last entry; arguments never rename the call's
  // entries, so looking it up by name finds that one.
  const TADLSQLParam* result = nullptr;
  // callParams cannot be nullptr here: the constructor gave a function with a result type at least
  // the RESULT entry, and the count check demanded the same number.
  for (int32_t i = callParams->Count() - 1; i >= 0 && result == nullptr; --i) {
    const TADLSQLParam* param = callParams->GetValue(i);
    if (IsSameName(GetNameHashW(ResultName, true), ResultName, param->NameCRC(), param->Name())) result = param;
  }
  if (result == nullptr) throw EADLException(12117, msg::SNoResultVariable, {FFunctionName});
  resultValue->Assign(result, true);
  if (resultValue->DataType() != FResultType) resultValue->Cast(FResultType);
}

}  // namespace adl
