// TADLStoredFunction: one stored function or procedure in parsed form: its
// name, its parameter list (the declared parameters, then the VAR
// variables, then RESULT when it has a result type), its result type and
// the parsed statements of its body.
//
// The parsed statements never run themselves: every call runs fresh copies
// bound to the call's own copy of the parameter list (GetParams), so one
// parsed function serves any number of calls at once. After the parser has
// built it the function is not changed any more; the catalogue shares it
// with the calls running it (std::shared_ptr), so a function dropped or
// replaced during a call lives until that call ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value/field_types.h"

namespace adl {

class TADLBaseSession;
class TADLSQLCommand;
class TADLSQLParam;
class TADLSQLParams;
class TADLVariant;

class TADLStoredFunction {
public:
  // How many calls one thread may nest; deeper raises 12045 instead of
  // running out of stack.
  static constexpr int32_t MaxNestingDepth = 64;

  // Takes params (nullptr for none); appends the RESULT entry, a NULL of
  // resultType limited to resultTypeSize characters, unless resultType is
  // bftUnknown (a procedure).
  TADLStoredFunction(std::u16string functionName, std::unique_ptr<TADLSQLParams> params, int32_t paramCount,
                     TADLBaseFieldType resultType, int32_t resultTypeSize);
  ~TADLStoredFunction();
  TADLStoredFunction(const TADLStoredFunction&) = delete;
  TADLStoredFunction& operator=(const TADLStoredFunction&) = delete;

  const std::u16string& FunctionName() const { return FFunctionName; }
  // Only before the function is shared: the catalogue names a function it
  // parsed by its catalogue entry.
  void SetFunctionName(std::u16string_view value) { FFunctionName = value; }
  TADLBaseFieldType ResultType() const { return FResultType; }
  int32_t ResultTypeSize() const { return FResultTypeSize; }
  // nullptr when the function has neither parameters, variables nor result.
  TADLSQLParams* Params() const { return FParams.get(); }
  int32_t ParamCount() const { return FParamCount; }
  // The body's statements in order, filled by the parser.
  std::vector<std::unique_ptr<TADLSQLCommand>>& Commands() { return FCommands; }
  const std::vector<std::unique_ptr<TADLSQLCommand>>& Commands() const { return FCommands; }

  // The entry of that name (by its upper-cased hash and text); nullptr when none.
  TADLSQLParam* FindVariable(std::u16string_view name) const;
  // Its position in the parameter list; -1 when none.
  int32_t GetParamIndex(std::u16string_view name) const;
  // A copy of the whole parameter list (values, sizes, names) for one call;
  // nullptr without parameter list.
  std::unique_ptr<TADLSQLParams> GetParams() const;

  // Runs the body once with callParams (a list made by GetParams and filled
  // with the arguments) in session; with a result type resultValue takes
  // RESULT converted to that type (12118 when it is nullptr). 12114 when
  // callParams does not match the parameter list, 12045 past the nesting
  // limit; a statement's error ends the call.
  void Execute(TADLBaseSession* session, TADLSQLParams* callParams, TADLVariant* resultValue) const;

private:
  std::u16string FFunctionName;
  TADLBaseFieldType FResultType;
  int32_t FResultTypeSize;
  std::unique_ptr<TADLSQLParams> FParams;
  std::vector<std::unique_ptr<TADLSQLCommand>> FCommands;
  int32_t FParamCount;
};

}  // namespace adl
