// Numbers inside typed values, for the operators and functions of
// TADLVariant: reading and writing a value as an integer of a given type,
// the range of each integer type, and the checks that stand in for the
// platform's hardware traps (integer ranges, x87 floating-point errors).
// The runtime's errors (ERangeError, EIntOverflow, EInvalidOp, EOverflow,
// EZeroDivide) are raised as the platform raises them. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/value/variant.h"

namespace adl {

bool IsFloatOrCurrencyType(TADLBaseFieldType type);
// Integer types and the 32-bit day numbers and milliseconds of bftDate and
// bftTime.
bool IsIntegerLikeType(TADLBaseFieldType type);
bool FitsIntegerType(TADLBaseFieldType type, int64_t value);
// The smallest value the integer-like type holds.
int64_t IntegerTypeMin(TADLBaseFieldType type);

// `value` read through the accessor of the integer-like `type` (converted
// when it has another type).
int64_t ReadInteger(const TADLVariant& value, TADLBaseFieldType type);
// Writes `value` into v's own integer-like type; ERangeError when it does
// not fit.
void StoreCheckedInteger(TADLVariant& v, int64_t value);

// a / b rounded toward minus infinity; b > 0.
int64_t FloorDiv(int64_t a, int64_t b);

// `result` of an x87 operation on `operands`: NaN from operands that are
// not NaN raises EInvalidOp; an infinity from finite operands raises
// EZeroDivide at a pole of the function (`pole`), EOverflow otherwise.
long double CheckedFloat(long double result, std::initializer_list<long double> operands,
                         bool pole = false);
// A whole float as a 64-bit integer; EInvalidOp outside the range (what the
// floating-point unit raises for the conversion).
int64_t FloatToInt64(long double whole);

}  // namespace adl
