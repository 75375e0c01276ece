#include "engine/core/value/numbers.h"

#include <cmath>

#include "rtl/base/exceptions.h"

namespace adl {
namespace {

constexpr long double Two63 = 9223372036854775808.0L;

struct IntegerRange {
  int64_t Min;
  int64_t Max;
};

IntegerRange RangeOf(TADLBaseFieldType type) {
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

}  // namespace

bool IsFloatOrCurrencyType(TADLBaseFieldType type) {
  return type == bftSingle || type == bftDouble || type == bftExtended || type == bftCurrency;
}

bool IsIntegerLikeType(TADLBaseFieldType type) {
  return IsIntegerFieldType(type) || type == bftDate || type == bftTime;
}

bool FitsIntegerType(TADLBaseFieldType type, int64_t value) {
  const IntegerRange range = RangeOf(type);
  return value >= range.Min && value <= range.Max;
}

int64_t IntegerTypeMin(TADLBaseFieldType type) { return RangeOf(type).Min; }

int64_t ReadInteger(const TADLVariant& value, TADLBaseFieldType type) {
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

void StoreCheckedInteger(TADLVariant& v, int64_t value) {
  if (!FitsIntegerType(v.DataType(), value)) rtl::RaiseRangeError();
  v.SetAsInt64(value);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

long double CheckedFloat(long double result, std::initializer_list<long double> operands,
                         bool pole) {
  bool anyNaN = false;
  bool allFinite = true;
  for (long double x : operands) {
    anyNaN = anyNaN || std::isnan(x);
    allFinite = allFinite && std::isfinite(x);
  }
  if (std::isnan(result) && !anyNaN) rtl::RaiseInvalidOp();
  if (std::isinf(result) && allFinite) {
    if (pole) rtl::RaiseZeroDivide();
    rtl::RaiseFloatOverflow();
  }
  return result;
}

int64_t FloatToInt64(long double whole) {
  if (!(whole >= -Two63 && whole < Two63)) rtl::RaiseInvalidOp();
  return static_cast<int64_t>(whole);
}

}  // namespace adl
