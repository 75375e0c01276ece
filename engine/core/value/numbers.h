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
#include "rtl/base/little_endian.h"

namespace adl {

// 2^63 as a long double: a long double converts to a 64-bit integer only
// when it lies in [-2^63, 2^63).
inline constexpr long double kInt64Limit = 9223372036854775808.0L;

// The type classes and integer ranges are inline: arithmetic and comparison
// ask them per row.
constexpr bool IsFloatOrCurrencyType(TADLBaseFieldType type) {
  return type == bftSingle || type == bftDouble || type == bftExtended || type == bftCurrency;
}
// Integer types and the 32-bit day numbers and milliseconds of bftDate and
// bftTime.
constexpr bool IsIntegerLikeType(TADLBaseFieldType type) {
  return IsIntegerFieldType(type) || type == bftDate || type == bftTime;
}

// The range of an integer-like type; any other type gives the 64-bit range.
struct IntegerRange {
  int64_t Min;
  int64_t Max;
};

constexpr IntegerRange IntegerRangeOf(TADLBaseFieldType type) {
  switch (type) {
    case bftSignedInt8: return {INT8_MIN, INT8_MAX};
    case bftSignedInt16: return {INT16_MIN, INT16_MAX};
    case bftSignedInt32:
    case bftDate:
    case bftTime: return {INT32_MIN, INT32_MAX};
    case bftUnsignedInt8: return {0, UINT8_MAX};
    case bftUnsignedInt16: return {0, UINT16_MAX};
    case bftUnsignedInt32: return {0, UINT32_MAX};
    default: return {INT64_MIN, INT64_MAX};
  }
}

constexpr bool FitsIntegerType(TADLBaseFieldType type, int64_t value) {
  const IntegerRange range = IntegerRangeOf(type);
  return value >= range.Min && value <= range.Max;
}

// The smallest value the integer-like type holds.
constexpr int64_t IntegerTypeMin(TADLBaseFieldType type) { return IntegerRangeOf(type).Min; }

// The number stored at `p` in the integer `type` (at least its width of
// bytes); false for any other type.
inline bool LoadStoredInteger(const void* p, TADLBaseFieldType type, int64_t& result) {
  switch (type) {
    case bftSignedInt8: result = rtl::GetLE<int8_t>(p); return true;
    case bftSignedInt16: result = rtl::GetLE<int16_t>(p); return true;
    case bftSignedInt32: result = rtl::GetLE<int32_t>(p); return true;
    case bftSignedInt64: result = rtl::GetLE<int64_t>(p); return true;
    case bftUnsignedInt8: result = rtl::GetLE<uint8_t>(p); return true;
    case bftUnsignedInt16: result = rtl::GetLE<uint16_t>(p); return true;
    case bftUnsignedInt32: result = rtl::GetLE<uint32_t>(p); return true;
    default: return false;
  }
}

// The number a value of an integer type holds, read from its block as it
// is; false for a NULL value, another type or a block shorter than its
// type. Reading it in an integer-like type that holds it converts nothing.
inline bool StoredInteger(const TADLVariant& value, int64_t& result) {
  const TADLBaseFieldType type = value.DataType();
  if (value.IsNull() || value.DataSize() < FixedValueSize(type)) return false;
  return LoadStoredInteger(value.PData(), type, result);
}

// Two stored integers compared in their common type `common`, where both
// are held as they are: the comparison needs no conversion. False when
// `common` is no integer type or either number lies outside it.
inline bool OrderIntegersInCommonType(TADLBaseFieldType common, int64_t a, int64_t b, TADLCompareResult& result) {
  if (!IsIntegerFieldType(common) || !FitsIntegerType(common, a) || !FitsIntegerType(common, b)) return false;
  result = a == b ? cmprEqual : a < b ? cmprLower : cmprGreater;
  return true;
}

// `value` read through the accessor of the integer-like `type` (converted
// when it has another type).
int64_t ReadInteger(const TADLVariant& value, TADLBaseFieldType type);
// Writes the low-order bits of `value` into v's own integer-like type, as
// SetAsInt64 does.
void StoreInteger(TADLVariant& v, int64_t value);
// The same; ERangeError when `value` does not fit.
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
