/*
 * Checks the nodes that take dates apart, convert between dates and text, add to a date and count
 * the distance between two dates. Operands are constant nodes, so no cursor or record buffer is
 * involved, and each function node owns the operands it is given. Errors come up when a value or
 * type is asked for, not at construction, which is why the constructors stand outside the CodeOf
 * calls.
 */
#include "engine/expr/node/date_function_nodes.h"

#include <gtest/gtest.h>

#include "node_fixture.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TNode = TADLExprNode::TNodePtr;

// The constant is a date at midnight, which is why doHOUR gives 0 for it below.
TNode Date(uint16_t year, uint16_t month, uint16_t day) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  node->Value().Clear(bftDateTime);
  node->Value().SetAsTDateTime(rtl::EncodeDate(year, month, day));
  return node;
}

TEST(DateFunctionNode, DateParts) {
  // 3 January 2021 is a Sunday, a date on which the numberings differ: doWEEKDAY counts Sunday as
  // 1 while doDAYOFWEEK gives 7, and doISOWEEK still gives 53, the last ISO week of 2020, while
  // doWEEK gives 1.
  struct TCase {
    TADLDataOperator Op;
    uint16_t Expected;
  } cases[] = {{doYEAR, 2021},   {doMONTH, 1},     {doDAY, 3},        {doQUARTER, 1}, {doWEEKDAY, 1},
               {doDAYOFWEEK, 7}, {doDAYOFYEAR, 3}, {doISOWEEK, 53},   {doWEEK, 1},    {doHOUR, 0}};
  for (const TCase& c : cases) {
    TADLExprNodeDateFunction node(nullptr, c.Op, Date(2021, 1, 3), u"");
    EXPECT_EQ(node.GetDataValue()->AsWord(), c.Expected) << DataOperatorToStr(c.Op);
    EXPECT_EQ(node.GetDataType(), aftWord);
  }
  TADLExprNodeDateFunction dayName(nullptr, doDAYNAME, Date(2021, 1, 3), u"");
  EXPECT_EQ(dayName.GetDataValue()->AsWideString(), u"Sunday");
  // The size belongs to the function and not to this value: "Sunday" has 6 letters, but
  // "Wednesday" needs 9.
  EXPECT_EQ(dayName.GetDataSize(), 9);
  TADLExprNodeDateFunction monthName(nullptr, doMONTHNAME, Date(2021, 9, 3), u"");
  EXPECT_EQ(monthName.GetDataValue()->AsWideString(), u"September");
  // An integer 0 reads as a date before the calendar's first day: no name.
  TADLExprNodeDateFunction monthOfZero(nullptr, doMONTHNAME, Int(0), u"");
  EXPECT_TRUE(monthOfZero.GetDataValue()->IsNull());
  TADLExprNodeDateFunction yearOfNull(nullptr, doYEAR, Null(), u"");
  EXPECT_TRUE(yearOfNull.GetDataValue()->IsNull());
  // A NULL result still carries the function's value type.
  EXPECT_EQ(yearOfNull.GetDataValue()->DataType(), bftUnsignedInt16);
  // An absent operand is an error, unlike the NULL operand above, which just gives NULL.
  TADLExprNodeDateFunction noOperand(nullptr, doYEAR, nullptr, u"");
  EXPECT_EQ(CodeOf([&] { noOperand.GetDataValue(); }), 11606);
  // doADD is no date function; evaluation and the type query each reject it with their own code.
  TADLExprNodeDateFunction unknown(nullptr, doADD, Date(2021, 1, 3), u"");
  EXPECT_EQ(CodeOf([&] { unknown.GetDataValue(); }), 30130);
  EXPECT_EQ(CodeOf([&] { unknown.GetDataType(); }), 30287);
}

TEST(DateFunctionNode, ToDateAndToString) {
  // The value type follows the parts named in the format: date parts only give bftDate, time parts
  // only bftTime, and both together bftDateTime.
  TADLExprNodeDateFunction date(nullptr, doTODATE, Str("2019-05-08"), u"YYYY-MM-DD");
  EXPECT_EQ(date.GetDataValue()->DataType(), bftDate);
  EXPECT_EQ(date.GetDataValue()->AsTDateTime(), rtl::EncodeDate(2019, 5, 8));
  TADLExprNodeDateFunction time(nullptr, doTODATE, Str("13:45"), u"HH24:NN");
  EXPECT_EQ(time.GetDataValue()->DataType(), bftTime);
  TADLExprNodeDateFunction both(nullptr, doTODATE, Str("2019-05-08 13:45"), u"YYYY-MM-DD HH24:NN");
  EXPECT_EQ(both.GetDataValue()->DataType(), bftDateTime);
  TADLExprNodeDateFunction none(nullptr, doTODATE, Null(), u"YYYY");
  EXPECT_TRUE(none.GetDataValue()->IsNull());

  TADLExprNodeDateFunction text(nullptr, doTOString, Date(2019, 5, 8), u"DD.MM.YYYY");
  EXPECT_EQ(text.GetDataValue()->AsString(), "08.05.2019");
  EXPECT_FALSE(text.GetDataValue()->IsWideStringDataType());
  EXPECT_EQ(text.GetDataType(), aftString);
  EXPECT_EQ(text.GetDataSize(), 10);
  // The copy can only give the same text if the format string is copied along with the operand.
  TNode copy = text.MakeCopy(nullptr);
  EXPECT_EQ(copy->GetDataValue()->AsString(), "08.05.2019");
}

TEST(DateFunctionNode, DateAddAndDiff) {
  // February 2021 has no 31st, so adding a month to 31 January stops at the month's last day, the
  // 28th.
  TADLExprNodeDateAddFunction add(nullptr, dpMONTH, Int(1), Date(2021, 1, 31));
  EXPECT_EQ(add.GetDataValue()->AsTDateTime(), rtl::EncodeDate(2021, 2, 28));
  EXPECT_EQ(add.GetDataType(), aftDateTime);
  add.CheckInvariants();
  TNode copy = add.MakeCopy(nullptr);
  EXPECT_EQ(copy->GetDataValue()->AsTDateTime(), rtl::EncodeDate(2021, 2, 28));
  copy->CheckInvariants();
  TADLExprNodeDateAddFunction noDate(nullptr, dpDAY, Int(1), nullptr);
  EXPECT_EQ(CodeOf([&] { noDate.GetDataValue(); }), 12438);
  EXPECT_EQ(CodeOf([&] { noDate.GetDataType(); }), 12439);

  TADLExprNodeDateDiffFunction diff(nullptr, dpDAY, Date(2021, 1, 1), Date(2021, 3, 1));
  // The start comes first and the end second: 31 days of January and 28 of February make 59.
  EXPECT_EQ(diff.GetDataValue()->AsInteger(), 59);
  TNode diffCopy = diff.MakeCopy(nullptr);
  EXPECT_EQ(diffCopy->GetDataValue()->AsInteger(), 59);
  // Start and end have separate error codes, so the error tells which operand is absent.
  TADLExprNodeDateDiffFunction noEnd(nullptr, dpDAY, Date(2021, 1, 1), nullptr);
  EXPECT_EQ(CodeOf([&] { noEnd.GetDataValue(); }), 12450);
  TADLExprNodeDateDiffFunction noStart(nullptr, dpDAY, nullptr, Date(2021, 1, 1));
  EXPECT_EQ(CodeOf([&] { noStart.GetDataValue(); }), 12449);
}

}  // namespace
}  // namespace adl::test
