// TADLExpressions: an owning list of expressions, the argument list of a
// stored-function call. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/expr/expression/expression.h"

namespace adl {

class TADLExpressions {
public:
  int32_t Count() const { return static_cast<int32_t>(FExprList.size()); }
  // index in 0 .. Count - 1.
  TADLExpression* GetValue(int32_t index) const { return FExprList.at(static_cast<std::size_t>(index)).get(); }
  // Frees the expression held at index.
  void SetValue(int32_t index, std::unique_ptr<TADLExpression> value);
  void Clear() { FExprList.clear(); }
  // A new empty expression with these arguments, appended.
  TADLExpression* AddCreated(TADLBaseSession* session, TADLSQLParams* params);
  // Takes expression over, appended.
  void Append(std::unique_ptr<TADLExpression> expression) { FExprList.push_back(std::move(expression)); }
  // Copies of source's expressions, trees included; 12094 "Nil pointer
  // occured" without a source.
  void Assign(const TADLExpressions* source);

private:
  std::vector<std::unique_ptr<TADLExpression>> FExprList;
};

}  // namespace adl
