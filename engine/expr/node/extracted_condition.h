// One comparison lifted out of an expression for an index scan: the key
// buffer made for it (engine memory, freed when the comparison is put back),
// the comparison node and the expression it came from. The caller of the
// extraction keeps the list.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

class TADLExprNode;
class TADLExpression;

struct TADLExtractedCondition {
  uint8_t* KeyRecordBuffer = nullptr;
  TADLExprNode* Node = nullptr;
  TADLExpression* Expression = nullptr;
};

using TADLExtractedConditions = std::vector<TADLExtractedCondition>;

}  // namespace adl
