// TADLExprNodeBLOBFunction: TOBLOB, a BLOB literal written as hexadecimal or
// Base64 text, decoded once when the node is built.
#pragma once

#include <string_view>

#include "engine/expr/node/expr_node.h"

namespace adl {

enum TADLBLOBValueFormat : uint8_t { bvfMIME64, bvfHEX };

class TADLExprNodeBLOBFunction : public TADLExprNode {
public:
  // 11344 "Error - cannot convert BLOB value \"%s\", format = %d" when the
  // text does not decode.
  TADLExprNodeBLOBFunction(TADLExpression* parentExpr, TADLDataOperator op, std::string_view blobValue,
                           TADLBLOBValueFormat blobValueFormat);

  const char* ClassName() const override { return "TADLExprNodeBLOBFunction"; }

  // 11343 "Unknown operator: '%s'" for another operator.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override { return aftBlob; }
  int32_t GetDataSize() override { return 0; }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
};

}  // namespace adl
