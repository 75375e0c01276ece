// The numeric SQL functions of TADLVariant (value/variant.h): rounding,
// remainder, power, random numbers and the functions of the x87 unit,
// computed in 80-bit precision. The unit's traps are explicit checks.
#include <cmath>
#include <numbers>

#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/conversion.h"
#include "engine/core/value/numbers.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// Stores a function's result in the value's own type: integers get it
// rounded half to even and range-checked, floats and currency directly;
// other types raise the function's code.
void StoreFunctionResult(TADLVariant& v, long double result, int32_t code,
                         std::u16string_view name) {
  const TADLBaseFieldType type = v.DataType();
  if (IsIntegerFieldType(type)) {
    const long double whole = std::nearbyint(result);
    if (type == bftSignedInt64) {
      v.SetAsInt64(FloatToInt64(whole));
    } else {
      if (!(whole >= INT32_MIN && whole <= UINT32_MAX)) rtl::RaiseRangeError();
      StoreCheckedInteger(v, static_cast<int64_t>(whole));
    }
    return;
  }
  if (!IsFloatOrCurrencyType(type)) throw EADLException(code, msg::SNotNumericArgument, {name});
  v.SetAsExtended(result);
}

// f of the value, for the functions of one argument. `pole`: an infinite
// result is a division by zero (logarithm of 0, cotangent of 0).
template <typename F>
void ApplyFunction(TADLVariant& v, int32_t code, std::u16string_view name, F f,
                   bool pole = false) {
  if (v.IsNull()) return;
  const long double x = v.AsExtended();
  StoreFunctionResult(v, CheckedFloat(f(x), {x}, pole), code, name);
}

// 10 to the power `decimals` as the 32-bit factor of rounding to decimals;
// EIntOverflow from 10 decimals on.
int32_t DecimalFactor(int32_t decimals) {
  if (decimals >= 10) rtl::RaiseIntOverflow();
  int32_t factor = 1;
  for (int32_t i = 0; i < decimals; ++i) factor *= 10;
  return factor;
}

// ROUND and TRUNCATE: without decimals a bftSignedInt64; with decimals the
// text of the value cut to that many places (rounded by adding half a unit
// of the last place first), written "%.nf" in the engine's locale.
void RoundOrTruncate(TADLVariant& v, const TADLVariant* decimals, bool round) {
  if (decimals == nullptr) {
    if (v.IsNull()) {
      v.Clear(bftSignedInt64);
      return;
    }
    const long double x = v.AsExtended();
    const int64_t whole = FloatToInt64(round ? std::nearbyint(x) : std::trunc(x));
    v.Clear(bftSignedInt64);
    v.SetAsInt64(whole);
    return;
  }
  if (v.IsNull()) {
    v.Clear(bftVarchar);
    return;
  }
  v.Cast(bftExtended);
  long double x = v.AsExtended();
  const int64_t places = decimals->AsInt64();
  if (places < 0 || places > INT32_MAX) rtl::RaiseRangeError();
  const auto n = static_cast<int32_t>(places);
  const long double fraction = x - std::trunc(x);
  // Only positive fractions are rounded here; the text rounds the others
  // half away from zero.
  if (round ? fraction > 0 : fraction != 0) {
    const long double factor = DecimalFactor(n);
    long double half = 0.5L;
    for (int32_t i = 0; i < n; ++i) half /= 10;
    x = std::trunc(round ? (x + half) * factor : x * factor) / factor;
  }
  const std::u16string text = rtl::Format(u"%.*f", {n, x}, ValueFormatSettings());
  v.Clear(bftVarchar);
  v.SetAsWideString(text);
}

// CEILING and FLOOR as a bftSignedInt32; integers are only cast.
void WholeNumber(TADLVariant& v, bool ceiling) {
  if (v.IsNull() || !v.IsNumericDataType()) {
    v.SetNull(v.DataType());
    return;
  }
  if (v.IsIntegerDataType()) {
    v.Cast(bftSignedInt32);
    return;
  }
  const long double x = v.AsExtended();
  const long double whole = ceiling ? std::ceil(x) : std::floor(x);
  if (std::isnan(whole)) rtl::RaiseInvalidOp();
  if (!(whole >= INT32_MIN && whole <= INT32_MAX)) rtl::RaiseRangeError();
  v.Clear(bftSignedInt32);
  v.SetAsInteger(static_cast<int32_t>(whole));
}

bool NullOrNotNumeric(const TADLVariant& v, const TADLVariant& value) {
  return v.IsNull() || !v.IsNumericDataType() || !value.IsNumericDataType();
}

}  // namespace

void TADLVariant::CeilingData() { WholeNumber(*this, true); }

void TADLVariant::FloorData() { WholeNumber(*this, false); }

void TADLVariant::ModData(TADLVariant& value) {
  // Two stored integers (a filter's column and constant, row after row):
  // their 64-bit values are read in place, with the casts of the general
  // way below made only where they change a type.
  int64_t left = 0;
  int64_t right = 0;
  if (StoredInteger(*this, left) && StoredInteger(value, right)) {
    if (value.DataType() != bftSignedInt64) value.Cast(bftSignedInt64);
    if (right == 0) {
      Cast(bftSignedInt64);
      rtl::RaiseDivByZero();
    }
    // The result's type without converting the operand it replaces.
    if (FDataType != bftSignedInt64) Clear(bftSignedInt64);
    SetAsInt64(right == -1 ? 0 : left % right);
    return;
  }
  if (NullOrNotNumeric(*this, value)) {
    SetNull(FDataType);
    return;
  }
  Cast(bftSignedInt64);
  value.Cast(bftSignedInt64);
  const int64_t a = AsInt64();
  const int64_t b = value.AsInt64();
  if (b == 0) rtl::RaiseDivByZero();
  SetAsInt64(b == -1 ? 0 : a % b);  // INT64_MIN % -1 would trap
}

void TADLVariant::PowerData(TADLVariant& value) {
  if (NullOrNotNumeric(*this, value)) {
    SetNull(FDataType);
    return;
  }
  const bool integers = IsIntegerDataType() && value.IsIntegerDataType();
  const TADLBaseFieldType type = integers ? bftSignedInt64 : bftExtended;
  Cast(type);
  value.Cast(type);
  const long double base = AsExtended();
  const long double exponent = value.AsExtended();
  const long double power = CheckedFloat(std::pow(base, exponent), {base, exponent}, base == 0);
  if (integers) {
    SetAsInt64(FloatToInt64(std::trunc(power)));
  } else {
    SetAsExtended(power);
  }
}

void TADLVariant::RandomData(TADLVariant* bound) {
  if (bound == nullptr) {
    Clear(bftExtended);
    SetAsExtended(rtl::Random());
    return;
  }
  bound->Cast(bftSignedInt32);
  const int32_t range = bound->AsInteger();
  Clear(bftSignedInt32);
  SetAsInteger(rtl::Random(range));
}

void TADLVariant::RoundData(const TADLVariant* decimals) { RoundOrTruncate(*this, decimals, true); }

void TADLVariant::TruncateData(const TADLVariant* decimals) {
  RoundOrTruncate(*this, decimals, false);
}

void TADLVariant::ExpData() {
  ApplyFunction(*this, 12488, u"EXP", [](long double x) { return std::exp(x); });
}

void TADLVariant::LogData(const TADLVariant* base) {
  if (IsNull()) return;
  if (base == nullptr || base->IsNull()) {
    ApplyFunction(*this, 12489, u"LOG", [](long double x) { return std::log(x); }, true);
    return;
  }
  const long double lnBase = std::log(base->AsExtended());
  ApplyFunction(*this, 12489, u"LOG", [lnBase](long double x) { return std::log(x) / lnBase; },
                true);
}

void TADLVariant::Log10Data() {
  ApplyFunction(*this, 12490, u"LOG10", [](long double x) { return std::log10(x); }, true);
}

void TADLVariant::CosData() {
  ApplyFunction(*this, 12491, u"COS", [](long double x) { return std::cos(x); });
}

void TADLVariant::SinData() {
  ApplyFunction(*this, 12492, u"SIN", [](long double x) { return std::sin(x); });
}

void TADLVariant::AcosData() {
  ApplyFunction(*this, 12495, u"ACOS", [](long double x) { return std::acos(x); });
}

void TADLVariant::AsinData() {
  ApplyFunction(*this, 12496, u"ASIN", [](long double x) { return std::asin(x); });
}

void TADLVariant::AtanData() {
  ApplyFunction(*this, 12502, u"ATAN", [](long double x) { return std::atan(x); });
}

void TADLVariant::Atan2Data(const TADLVariant& yCoord) {
  if (IsNull() || yCoord.IsNull()) return;
  const long double x = yCoord.AsExtended();
  ApplyFunction(*this, 12503, u"ATAN2", [x](long double y) { return std::atan2(y, x); });
}

void TADLVariant::CotData() {
  ApplyFunction(*this, 12506, u"COT", [](long double x) { return 1 / std::tan(x); }, true);
}

void TADLVariant::TanData() {
  ApplyFunction(*this, 12507, u"TAN", [](long double x) { return std::tan(x); });
}

void TADLVariant::SqrtData() {
  ApplyFunction(*this, 12512, u"SQRT", [](long double x) { return std::sqrt(x); });
}

void TADLVariant::DegreesData() {
  ApplyFunction(*this, 12513, u"DEGREES", [](long double x) { return x / Pi * 180; });
}

void TADLVariant::RadiansData() {
  ApplyFunction(*this, 12514, u"RADIANS", [](long double x) { return x / 180 * Pi; });
}

void TADLVariant::PiData() { SetAsExtended(Pi); }

}  // namespace adl
