// The date and time functions: SYSDATE (NOW), CURRENT_DATE, CURRENT_TIME,
// TODATE and TOSTRING with a format pattern (date/date_format.h), the date
// parts YEAR .. MSECOND, DAYOFYEAR, ISOWEEK, WEEK, DAYNAME and MONTHNAME
// (TADLExprNodeDateFunction), DATEADD and DATEDIFF, which leave the
// arithmetic to the value class.
#pragma once

#include <string_view>

#include "engine/expr/date/date_format.h"
#include "engine/expr/node/expr_node.h"

namespace adl {

class TADLExprNodeDateFunction : public TADLExprNode {
public:
  // One operand when given; formatStr is the pattern of TODATE / TOSTRING.
  TADLExprNodeDateFunction(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node,
                           std::u16string_view formatStr);

  const char* ClassName() const override { return "TADLExprNodeDateFunction"; }

  // 30130 "Unknown operator: '%s'"; a date part without operand 11606.
  TADLVariant* GetDataValue() override;
  // 30287 "Unknown operator: '%s'".
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override;
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  const TDateFormater& DateFormater() const { return FDateFormater; }

private:
  void EvaluateDatePart();

  TDateFormater FDateFormater;
};

// DATEADD(part, number, date). Children: the date, then the number.
class TADLExprNodeDateAddFunction : public TADLExprNode {
public:
  TADLExprNodeDateAddFunction(TADLExpression* parentExpr, TADLDatePart datePart, TNodePtr number, TNodePtr date);

  const char* ClassName() const override { return "TADLExprNodeDateAddFunction"; }

  // 12438 without a date operand.
  TADLVariant* GetDataValue() override;
  // The date operand's type; 12439 without one.
  TADLAdvancedFieldType GetDataType() override;
  int32_t GetDataSize() override { return 0; }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  TADLDatePart DatePart() const { return FDatePart; }

protected:
  void CheckOwnInvariants() const override;

private:
  TADLDatePart FDatePart;
  TADLExprNode* FNumber = nullptr;  // children, not owned here
  TADLExprNode* FDate = nullptr;
};

// DATEDIFF(part, start, end). Children: the start date, then the end date.
class TADLExprNodeDateDiffFunction : public TADLExprNode {
public:
  TADLExprNodeDateDiffFunction(TADLExpression* parentExpr, TADLDatePart datePart, TNodePtr startDate,
                               TNodePtr endDate);

  const char* ClassName() const override { return "TADLExprNodeDateDiffFunction"; }

  // 12449 / 12450 without a start / end operand.
  TADLVariant* GetDataValue() override;
  TADLAdvancedFieldType GetDataType() override { return aftInteger; }
  int32_t GetDataSize() override { return 0; }
  TNodePtr CreateEmptyCopy(TADLExpression* parentExpr) const override;
  void Assign(const TADLExprNode* source) override;

  TADLDatePart DatePart() const { return FDatePart; }

protected:
  void CheckOwnInvariants() const override;

private:
  TADLDatePart FDatePart;
  TADLExprNode* FStartDate = nullptr;  // children, not owned here
  TADLExprNode* FEndDate = nullptr;
};

}  // namespace adl
