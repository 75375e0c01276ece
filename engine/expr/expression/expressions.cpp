/*
 * Keeps its expressions in one vector of unique pointers, so replaced or cleared entries are
 * destroyed, and copies another list by appending a new expression per entry.
 */
#include "engine/expr/expression/expressions.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

void TADLExpressions::SetValue(int32_t index, std::unique_ptr<TADLExpression> value) {
  FExprList.at(static_cast<std::size_t>(index)) = std::move(value);
}

TADLExpression* TADLExpressions::AddCreated(TADLBaseSession* session, TADLSQLParams* params) {
  FExprList.push_back(std::make_unique<TADLExpression>(session, params));
  return FExprList.back().get();
}

void TADLExpressions::Assign(const TADLExpressions* source) {
  // Tested before Clear, so a null source leaves the list unchanged.
  if (source == nullptr) throw EADLException(12094, msg::SNilPointer);
  Clear();
  for (const auto& item : source->FExprList)
    AddCreated(item->Session(), item->LocalParams())->Assign(*item, true);
}

}  // namespace adl
