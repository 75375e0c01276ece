/*
 * Moves integers in and out of TADLVariant values according to a storage type, and checks
 * floating-point results before they are used. StoreCheckedInteger adds a range test in front of
 * StoreInteger, which itself truncates. Failures surface as runtime-library exceptions.
 */
#include "engine/core/value/numbers.h"

#include <cmath>

#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// This is 2 to the power 63, one more than the largest int64_t.
constexpr long double IntegerLimit = 9223372036854775808.0L;

}  // namespace

int64_t ReadInteger(const TADLVariant& value, TADLBaseFieldType type) {
  int64_t stored = 0;
  // A stored integer that fits is returned directly; anything else goes through the accessor for
  // the requested type.
  if (StoredInteger(value, stored) && FitsIntegerType(type, stored)) return stored;
  switch (type) {
    case bftSignedInt8: return value.AsShortint();
    case bftSignedInt16: return value.AsSmallint();
    case bftSignedInt32: return value.AsInteger();
    case bftUnsignedInt8: return value.AsByte();
    case bftUnsignedInt16: return value.AsWord();
    case bftUnsignedInt32: return value.AsCardinal();
    case bftDate: return value.AsADLDate();
    case bftTime: return value.AsADLTime();
    default: return value.AsInt64();
  }
}

// Does not check the range: 300 stored into a bftUnsignedInt8 value becomes 44.
void StoreInteger(TADLVariant& v, int64_t value) {
  // The accessor of the value's own type writes in place; a 64-bit write
  // into a narrower type would keep the same low-order bits, converted.
  switch (v.DataType()) {
    case bftSignedInt8: v.SetAsShortint(static_cast<int8_t>(value)); return;
    case bftSignedInt16: v.SetAsSmallint(static_cast<int16_t>(value)); return;
    case bftSignedInt32: v.SetAsInteger(static_cast<int32_t>(value)); return;
    case bftUnsignedInt8: v.SetAsByte(static_cast<uint8_t>(value)); return;
    case bftUnsignedInt16: v.SetAsWord(static_cast<uint16_t>(value)); return;
    case bftUnsignedInt32: v.SetAsCardinal(static_cast<uint32_t>(value)); return;
    case bftDate: v.SetAsADLDate(static_cast<int32_t>(value)); return;
    case bftTime: v.SetAsADLTime(static_cast<int32_t>(value)); return;
    default: v.SetAsInt64(value); return;
  }
}

void StoreCheckedInteger(TADLVariant& v, int64_t value) {
  if (!FitsIntegerType(v.DataType(), value)) rtl::RaiseRangeError();
  StoreInteger(v, value);
}

// Rounds towards minus infinity for a positive b: -7 by 2 truncates to -3 with remainder -1,
// giving -4.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

long double CheckedFloat(long double result, std::initializer_list<long double> operands,
                         bool pole) {
  bool anyNaN = false;
  bool allFinite = true;
  for (long double x : operands) {
    anyNaN = anyNaN || std::isnan(x);
    allFinite = allFinite && std::isfinite(x);
  }
  // NaN is an error only when no operand was NaN, as for the square root of -1.
  if (std::isnan(result) && !anyNaN) rtl::RaiseInvalidOp();
  if (std::isinf(result) && allFinite) {
    if (pole) rtl::RaiseZeroDivide();
    rtl::RaiseFloatOverflow();
  }
  return result;
}

int64_t FloatToInt64(long double whole) {
  // The negated test also rejects NaN, for which both comparisons are false.
  if (!(whole >= -IntegerLimit && whole < IntegerLimit)) rtl::RaiseInvalidOp();
  return static_cast<int64_t>(whole);
}

}  // namespace adl
