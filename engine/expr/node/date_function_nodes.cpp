/*
 * Evaluates the date functions of the expression language: current date and time, conversion
 * between dates and text, extraction of date parts, DATEADD and DATEDIFF. The single-operand
 * functions share one node class that switches on FOperator, and its evaluation, type and size
 * methods must agree on each operator. DATEADD and DATEDIFF instead hold a date part and two
 * operands, owned by Children and also reachable through raw pointer fields. Those fields must
 * point into the node's own child list, so constructors and Assign set both together through one
 * helper.
 */
#include "engine/expr/node/date_function_nodes.h"

#include <cmath>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/date/calendar.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

// Relies on the order of the enum: doYEAR to doDAYOFWEEK and doHOUR to doMSECOND are contiguous,
// and doDAYNAME and doMONTHNAME lie between the two ranges because they give text. An operator
// inserted into either range would be taken for a numeric part.
bool IsNumericDatePart(TADLDataOperator op) {
  return (op >= doYEAR && op <= doDAYOFWEEK) || (op >= doHOUR && op <= doMSECOND) || op == doDAYOFYEAR ||
         op == doISOWEEK || op == doWEEK;
}

// DATEADD and DATEDIFF keep their two operands as children, in order, and
// in two fields: these make and check that pairing.
void SetOperandPair(std::vector<TADLExprNode::TNodePtr>& children, TADLExprNode::TNodePtr first,
                    TADLExprNode::TNodePtr second, TADLExprNode*& firstField, TADLExprNode*& secondField) {
  // The operands arrive by value, so clearing the old children cannot destroy them. The raw
  // pointers are read before the moves, which leave first and second empty but do not change the
  // nodes' addresses.
  children.clear();
  firstField = first.get();
  secondField = second.get();
  if (first) children.push_back(std::move(first));
  if (second) children.push_back(std::move(second));
}

TADLExprNode::TNodePtr CopyOf(const TADLExprNode* node, TADLExpression* parentExpr) {
  return node != nullptr ? node->MakeCopy(parentExpr) : nullptr;
}

void CheckOperandPair(const std::vector<TADLExprNode::TNodePtr>& children, const TADLExprNode* first,
                      const TADLExprNode* second) {
  // A missing operand takes no slot, so the child count is 0, 1 or 2. With only one operand
  // present it is both front and back, and the check holds for either role.
  ADL_ASSERT(children.size() == static_cast<std::size_t>((first != nullptr) + (second != nullptr)));
  ADL_ASSERT(first == nullptr || children.front().get() == first);
  ADL_ASSERT(second == nullptr || children.back().get() == second);
}

[[noreturn]] void RaiseUnknownOperator(int32_t code, TADLDataOperator op) {
  throw EADLException(code, msg::SUnknownOperator, {std::string(DataOperatorToStr(op))});
}

}  // namespace

// ---- Date functions ---------------------------------------------------------

TADLExprNodeDateFunction::TADLExprNodeDateFunction(TADLExpression* parentExpr, TADLDataOperator op, TNodePtr node,
                                                   std::u16string_view formatStr)
    : TADLExprNode(parentExpr, op, std::move(node), true, false), FDateFormater(formatStr) {}

TADLVariant* TADLExprNodeDateFunction::GetDataValue() {
  switch (FOperator) {
    case doSYSDATE:
      // The value is cleared to its target type before it is set, here and in the cases below,
      // since an earlier evaluation may have left another type.
      FValue.Clear(bftDateTime);
      FValue.SetAsTDateTime(rtl::Now());
      break;
    case doCURRENT_DATE:
      FValue.Clear(bftDate);
      FValue.SetAsTDate(rtl::Date());
      break;
    case doCURRENT_TIME:
      FValue.Clear(bftTime);
      FValue.SetAsTTime(rtl::Time());
      break;
    case doTODATE: {
      FValue.Clear(bftDateTime);
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      // A NULL text leaves the cleared date-time as the result.
      if (operand == nullptr || operand->IsNull()) break;
      const rtl::TDateTime x = FDateFormater.ToDate(operand->AsWideString());
      FValue.SetAsTDateTime(x);
      double whole;
      const double fraction = std::modf(x, &whole);
      // The whole part counts days and the fraction is the time of day. So 0.5 becomes a time,
      // 45000.0 a date, and 45000.25 stays a date-time. Zero has no fraction either and becomes a
      // date, which is why x != 0 is tested first.
      if (x != 0 && whole == 0)
        FValue.Cast(bftTime);
      else if (fraction == 0)
        FValue.Cast(bftDate);
      break;
    }
    case doTOString: {
      FValue.Clear(bftVarchar);
      const TADLVariant* operand = Children.at(0)->GetDataValue();
      if (operand == nullptr || operand->IsNull()) break;
      // A NULL operand has already left with the narrow type; real text starts as wide and is then
      // stored in the narrowest form.
      FValue.Clear(bftWideVarchar);
      FValue.SetAsNarrowestText(FDateFormater.TOString(operand->AsTDateTime()));
      break;
    }
    default:
      // Other operators are refused here, before the operand is evaluated.
      if (!IsNumericDatePart(FOperator) && FOperator != doDAYNAME && FOperator != doMONTHNAME)
        RaiseUnknownOperator(30130, FOperator);
      EvaluateDatePart();
      break;
  }
  return &FValue;
}

void TADLExprNodeDateFunction::EvaluateDatePart() {
  if (Children.empty() || !Children[0])
    throw EADLException(11606, msg::SArgumentExpected, {std::string(DataOperatorToStr(FOperator))});
  const TADLVariant* operand = Children[0]->GetDataValue();
  const TADLBaseFieldType type = AdvancedFieldTypeToBaseFieldType(GetDataType());
  // A NULL operand gives a NULL of the function's own result type, a word or a string, not of the
  // operand's type.
  if (operand == nullptr || operand->IsNull()) {
    FValue.Clear(type);
    return;
  }
  const rtl::TDateTime t = operand->AsTDateTime();
  if (FOperator == doDAYNAME || FOperator == doMONTHNAME) {
    const bool dayName = FOperator == doDAYNAME;
    // Both numbers count from 1, so the name is found at number - 1: month 3 reads index 2.
    const std::size_t number = dayName ? DateDayOfWeekSunday(t) : DateMonth(t);
    const std::size_t count = dayName ? EnglishDayNames.size() : EnglishMonthNames.size();
    FValue.Clear(bftWideVarchar);
    // A value before the calendar's first day decodes to no day or month.
    if (number < 1 || number > count) return;
    FValue.SetAsWideString(dayName ? EnglishDayNames[number - 1] : EnglishMonthNames[number - 1]);
    return;
  }
  uint16_t year, month, day, hour, minute, second, msec;
  rtl::DecodeDateTime(t, year, month, day, hour, minute, second, msec);
  uint16_t part = 0;
  switch (FOperator) {
    case doYEAR: part = year; break;
    case doMONTH: part = month; break;
    case doDAY: part = day; break;
    // Integer division groups the months by three: May gives 4 / 3 + 1 = 2 and December 11 / 3 + 1
    // = 4.
    case doQUARTER: part = static_cast<uint16_t>((month - 1) / 3 + 1); break;
    case doWEEKDAY: part = DateDayOfWeekSunday(t); break;
    case doDAYOFWEEK: part = DateDayOfWeekISO(t); break;
    case doHOUR: part = hour; break;
    case doMINUTE: part = minute; break;
    case doSECOND: part = second; break;
    case doMSECOND: part = msec; break;
    case doDAYOFYEAR: part = DateDayOfYear(t); break;
    case doISOWEEK: part = DateISOWeek(t); break;
    case doWEEK: part = DateWeekOfYear(t); break;
    default: RaiseUnknownOperator(30130, FOperator);
  }
  // The clear is skipped when FValue is already an unlinked word, as it is from one evaluation to
  // the next. A linked value must be detached before it is written.
  if (FValue.DataType() != bftUnsignedInt16 || FValue.IsDataLinked()) FValue.Clear(bftUnsignedInt16);
  FValue.SetAsWord(part);
}

TADLAdvancedFieldType TADLExprNodeDateFunction::GetDataType() {
  switch (FOperator) {
    case doSYSDATE: case doCURRENT_DATE: case doCURRENT_TIME: case doTODATE:
      return aftDateTime;
    case doTOString: case doDAYNAME: case doMONTHNAME:
      return aftString;
    default:
      if (IsNumericDatePart(FOperator)) return aftWord;
      // The error code differs from the one raised during evaluation, so the two failures can be
      // told apart.
      RaiseUnknownOperator(30287, FOperator);
  }
}

int32_t TADLExprNodeDateFunction::GetDataSize() {
  if (FOperator == doTOString) return FDateFormater.GetStringMaxSize();
  // Nine characters fit the longest English names, Wednesday and September.
  return FOperator == doDAYNAME || FOperator == doMONTHNAME ? 9 : 0;
}

TADLExprNode::TNodePtr TADLExprNodeDateFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeDateFunction>(parentExpr, doUNDEFINED, nullptr, u"");
}

void TADLExprNodeDateFunction::Assign(const TADLExprNode* source) {
  TADLExprNode::Assign(source);
  // The format belongs to the node and not to its operand, so it has to be copied separately.
  FDateFormater.Assign(static_cast<const TADLExprNodeDateFunction&>(*source).FDateFormater);
}

// ---- DATEADD ----------------------------------------------------------------

TADLExprNodeDateAddFunction::TADLExprNodeDateAddFunction(TADLExpression* parentExpr, TADLDatePart datePart,
                                                         TNodePtr number, TNodePtr date)
    : TADLExprNode(parentExpr, doUNDEFINED, true, false), FDatePart(datePart) {
  // The date goes first among the children although the constructor takes the number first;
  // CheckOwnInvariants expects this order.
  SetOperandPair(Children, std::move(date), std::move(number), FDate, FNumber);
}

TADLVariant* TADLExprNodeDateAddFunction::GetDataValue() {
  if (FDate == nullptr) throw EADLException(12438, msg::SNilPointer);
  // The date is copied because DateAdd changes FValue in place; a linked value would share the
  // operand's data.
  FValue.Assign(FDate->GetDataValue(), true);
  // A missing number operand counts as 0.
  const int32_t n = FNumber == nullptr ? 0 : FNumber->GetDataValue()->AsInteger();
  FValue.DateAdd(FDatePart, n);
  return &FValue;
}

TADLAdvancedFieldType TADLExprNodeDateAddFunction::GetDataType() {
  if (FDate == nullptr) throw EADLException(12439, msg::SNilPointer);
  return FDate->GetDataType();
}

TADLExprNode::TNodePtr TADLExprNodeDateAddFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeDateAddFunction>(parentExpr, dpUNDEFINED, nullptr, nullptr);
}

void TADLExprNodeDateAddFunction::Assign(const TADLExprNode* source) {
  const auto& other = static_cast<const TADLExprNodeDateAddFunction&>(*source);
  TADLExprNode::Assign(source);
  FDatePart = other.FDatePart;
  // The operands are copied from the source's fields into this node's expression and replace
  // whatever children the base Assign left. Copying the pointers alone would leave the fields
  // aimed at nodes the source owns.
  SetOperandPair(Children, CopyOf(other.FDate, LParentExpr), CopyOf(other.FNumber, LParentExpr), FDate, FNumber);
}

void TADLExprNodeDateAddFunction::CheckOwnInvariants() const { CheckOperandPair(Children, FDate, FNumber); }

// ---- DATEDIFF ---------------------------------------------------------------

TADLExprNodeDateDiffFunction::TADLExprNodeDateDiffFunction(TADLExpression* parentExpr, TADLDatePart datePart,
                                                           TNodePtr startDate, TNodePtr endDate)
    : TADLExprNode(parentExpr, doUNDEFINED, true, false), FDatePart(datePart) {
  SetOperandPair(Children, std::move(startDate), std::move(endDate), FStartDate, FEndDate);
}

TADLVariant* TADLExprNodeDateDiffFunction::GetDataValue() {
  // Both operands are required, and each has its own error code to show which one is absent.
  if (FStartDate == nullptr) throw EADLException(12449, msg::SNilPointer);
  if (FEndDate == nullptr) throw EADLException(12450, msg::SNilPointer);
  TADLVariant* end = FEndDate->GetDataValue();
  TADLVariant* start = FStartDate->GetDataValue();
  FValue.DateDiff(FDatePart, *start, *end);
  return &FValue;
}

TADLExprNode::TNodePtr TADLExprNodeDateDiffFunction::CreateEmptyCopy(TADLExpression* parentExpr) const {
  return std::make_unique<TADLExprNodeDateDiffFunction>(parentExpr, FDatePart, nullptr, nullptr);
}

void TADLExprNodeDateDiffFunction::Assign(const TADLExprNode* source) {
  const auto& other = static_cast<const TADLExprNodeDateDiffFunction&>(*source);
  TADLExprNode::Assign(source);
  FDatePart = other.FDatePart;
  // As in DATEADD, fresh copies replace the children so that both fields refer to nodes owned
  // here.
  SetOperandPair(Children, CopyOf(other.FStartDate, LParentExpr), CopyOf(other.FEndDate, LParentExpr), FStartDate,
                 FEndDate);
}

void TADLExprNodeDateDiffFunction::CheckOwnInvariants() const {
  CheckOperandPair(Children, FStartDate, FEndDate);
}

}  // namespace adl
