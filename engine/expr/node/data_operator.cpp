/*
 * Maps each operator to its display text through a table built at compile time and indexed by the
 * operator's ordinal. Lookup is a bounds check and an array read, and the returned views refer to
 * string literals, so they stay valid for the whole run.
 */
#include "engine/expr/node/data_operator.h"

#include <array>

namespace adl {

namespace {

constexpr std::array<std::string_view, DataOperatorCount> OperatorTexts = [] {
  std::array<std::string_view, DataOperatorCount> t{};
  // Every slot is filled first, so an operator with no text of its own, such as doIN, reads
  // "unknown" instead of an empty view.
  for (auto& text : t) text = "unknown";
  t[doEQ] = "=", t[doNE] = "<>", t[doGT] = ">", t[doLT] = "<", t[doGE] = ">=", t[doLE] = "<=";
  t[doNOT] = "NOT", t[doAND] = "AND", t[doOR] = "OR", t[doLIKE] = "LIKE", t[doNOTLIKE] = "NOT LIKE";
  t[doISNULLFUNCTION] = "ISNULL", t[doISNULL] = "IS NULL", t[doISNOTNULL] = "IS NOT NULL";
  t[doADD] = "+", t[doSUB] = "-", t[doMUL] = "*", t[doDIV] = "/", t[doCONCAT] = "||";
  t[doUPPER] = "UPPER", t[doLOWER] = "LOWER", t[doTRIM] = "TRIM", t[doLTRIM] = "LTRIM", t[doRTRIM] = "RTRIM";
  t[doSUM] = "SUM", t[doAVG] = "AVG", t[doMIN] = "MIN", t[doMAX] = "MAX", t[doCOUNT] = "COUNT";
  t[doCOUNTALL] = "COUNT(*)", t[doYEAR] = "YEAR", t[doQUARTER] = "QUARTER", t[doDAY] = "DAY";
  t[doWEEKDAY] = "WEEKDAY", t[doDAYOFWEEK] = "DAYOFWEEK", t[doHOUR] = "HOUR", t[doMINUTE] = "MINUTE";
  t[doSECOND] = "SECOND", t[doMSECOND] = "MSECOND", t[doCUMSUM] = "CUMSUM", t[doCUMPROD] = "CUMPROD";
  t[doGROUP_CONCAT] = "GROUP_CONCAT", t[doDAYOFYEAR] = "DAYOFYEAR", t[doISOWEEK] = "ISOWEEK", t[doWEEK] = "WEEK";
  t[doSTDDEV] = "STDDEV", t[doASCII] = "ASCII", t[doCHR] = "CHR", t[doREPEAT] = "REPEAT", t[doREPLACE] = "REPLACE";
  t[doEXP] = "EXP", t[doLOG] = "LOG", t[doLOG10] = "LOG10", t[doCOS] = "COS", t[doSIN] = "SIN";
  t[doACOS] = "ACOS", t[doASIN] = "ASIN", t[doATAN] = "ATAN", t[doATAN2] = "ATAN2", t[doCOT] = "COT";
  t[doTAN] = "TAN", t[doSQR] = "SQR", t[doSQRT] = "SQRT", t[doDEGREES] = "DEGREES", t[doRADIANS] = "RADIANS";
  t[doPI] = "PI";
  return t;
}();

}  // namespace

std::string_view DataOperatorToStr(TADLDataOperator op) {
  // Valid ordinals run from 0 to 108. The check keeps a value cast from a larger number from
  // reading past the table.
  return op < DataOperatorCount ? OperatorTexts[op] : std::string_view("unknown");
}

}  // namespace adl
