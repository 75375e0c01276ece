/*
 * Decodes the literal in the constructor and keeps the bytes in Value, so evaluation only checks
 * the operator and returns the same value each time.
 */
#include "engine/expr/node/blob_function_node.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/blob_text.h"
#include "rtl/text/code_page.h"

namespace adl {

TADLExprNodeBLOBFunction::TADLExprNodeBLOBFunction(TADLExpression* parentExpr, TADLDataOperator op,
                                                   std::string_view blobValue, TADLBLOBValueFormat blobValueFormat)
    : TADLExprNode(parentExpr, op, false, false) {
  if (blobValue.empty()) return;  // no bytes: a NULL BLOB
  const std::u16string text = rtl::AnsiToWide(blobValue);
  int32_t size = 0;
  ValueBlockPtr block;
  try {
    // Any format other than bvfMIME64 is read as hexadecimal.
    block = blobValueFormat == bvfMIME64 ? MIME64ToBLOB(text, size) : HexToBLOB(text, size);
  } catch (const rtl::Exception&) {
    throw EADLException(11344, msg::SCannotConvertBLOB, {text, static_cast<int32_t>(blobValueFormat)});
  }
  // release() gives up the block, so Value must own it from here; without a block Value is left
  // untouched.
  if (block) FValue.SetData(block.release(), size, bftBlob, false, true);
}

TADLVariant* TADLExprNodeBLOBFunction::GetDataValue() {
  if (FOperator != doTOBLOB)
    throw EADLException(11343, msg::SUnknownOperator, {std::string(DataOperatorToStr(FOperator))});
  return &FValue;
}

TADLExprNode::TNodePtr TADLExprNodeBLOBFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  // The empty text takes the constructor's early return, so nothing is decoded and the format does
  // not matter.
  return std::make_unique<TADLExprNodeBLOBFunction>(parentExpr, doUNDEFINED, std::string_view(), bvfHEX);
}

}  // namespace adl
