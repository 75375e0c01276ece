// TADLExprNodeStringFunction: concatenation, UPPER, LOWER, TRIM (short and
// long form), LTRIM, RTRIM, LENGTH, POS, SUBSTRING, ASCII, CHR, REPEAT and
// REPLACE. Text keeps the kind of its main operand (8-bit in the ANSI code
// page, or UTF-16) and becomes UTF-16 as soon as one operand is. Reading a
// NULL as text gives the empty string and an empty result is NULL.
//
// Children: CONCAT the parts; TRIM the string, or the trim character then
// the string; POS the searched text then the text; SUBSTRING the string,
// start and optional length; REPEAT the string and count; REPLACE the
// string, old and new text; the others one operand.
#pragma once

#include "engine/expr/node/expr_node.h"

namespace adl {

enum TADLTrimType : uint8_t { attLeading, attTrailing, attBoth };

// Loads operand into value as text: linked, without a length limit, a
// non-text value cast to bftVarchar; false when it is NULL.
bool LoadStringOperand(TADLVariant& value, const TADLVariant& operand);
// UPPER / LOWER of the text loaded into value, in its own width.
void ChangeTextCase(TADLVariant& value, bool upper);

class TADLExprNodeStringFunction : public TADLExprNode {
public:
  using TADLExprNode::TADLExprNode;
  TADLExprNodeStringFunction(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node1, TNodePtr node2,
                             TADLTrimType trimType, bool caseInsensitive, bool partialKey);

  const char* ClassName() const override { return "TADLExprNodeStringFunction"; }

  // 30131 "Unknown operator: '%s'" for an operator of another node.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override;
  // REPEAT and REPLACE give large text (a CLOB type), whose size never
  // truncates them: 0 here.
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  // The copy detects its concatenation type again.
  void Assign(const TADLExprNode* source) override;

  // The declared type and size of a concatenation; parts that are not text
  // get a CAST to the text type (kept in the tree). Runs once unless forced.
  void DetectConcatResultType(bool forceDetect);

  TADLTrimType TrimType() const { return FTrimType; }

private:
  // The main operand's value linked into Value, text (non-text cast to
  // bftVarchar) without a length limit; false when it is NULL.
  bool LoadStringArgument(std::size_t index);
  TADLVariant* Operand(std::size_t index);
  void SetInteger(int32_t value);
  // Stores text of the value's own kind; an empty text makes it NULL.
  void SetText(const std::u16string& wide, const std::string& ansi, bool isWide);
  void EvaluateTrim();
  void EvaluateSubstring();
  void EvaluatePos();
  void EvaluateRepeat();
  void EvaluateReplace();

  TADLTrimType FTrimType = attBoth;
  int32_t FConcatDataSize = 0;
  TADLAdvancedFieldType FConcatDataType = aftUnknown;
};

}  // namespace adl
