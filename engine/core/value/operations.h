// The argument and result types of the operators and functions that
// TADLVariant offers the expression language (value/variant.h): the outcome of
// a comparison, the unit of the date functions and the form of HEX text.
// Ordinals are those the expression nodes and the SQL dialect use.
#pragma once

#include <cstdint>

namespace adl {

// cmprLeftNull, cmprRightNull and cmprBothNull say which operand was NULL;
// a comparison asked to order NULLs never answers with them.
enum TADLCompareResult : uint8_t {
  cmprEqual,
  cmprLower,
  cmprGreater,
  cmprLeftNull,
  cmprRightNull,
  cmprBothNull
};

enum TADLDatePart : uint8_t {
  dpYEAR,
  dpQUARTER,
  dpMONTH,
  dpDAY,
  dpWEEK,
  dpHOUR,
  dpMINUTE,
  dpSECOND,
  dpMILLISECOND,
  dpUNDEFINED
};

// ahexfDefault: no prefix; ahexfDollar: "$"; ahexfZeroX: "0x" and lower case.
enum TADLHexStringFormat : uint8_t { ahexfDefault, ahexfDollar, ahexfZeroX };

}  // namespace adl
