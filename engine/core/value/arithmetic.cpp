// The four arithmetic operators and the type-keeping unary ones of
// TADLVariant (value/variant.h). The platform computed 32- and 64-bit integers
// with wrap-around but trapped on narrow ranges, divisions and x87 errors;
// the traps are explicit checks here, so no operation relies on undefined
// behaviour.
#include <cmath>

#include "engine/core/error/exception.h"
#include "engine/core/value/variant.h"
#include "engine/core/error/messages.h"
#include "engine/core/value/numbers.h"
#include "rtl/text/code_page.h"
#include "rtl/time/date_time.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

enum class ArithmeticOp { Add, Sub, Mul, Div };

constexpr int32_t NotNumericCode[] = {30124, 30125, 30126, 30127};
constexpr const char16_t* OperatorText[] = {u"+", u"-", u"*", u"/"};

bool IsNarrowInteger(TADLBaseFieldType t) {
  return t == bftSignedInt8 || t == bftSignedInt16 || t == bftUnsignedInt8 ||
         t == bftUnsignedInt16;
}

// a op b, wrapping at 64 bits; `typeMin` is the smallest value of the
// operands' type, whose division by -1 the hardware traps.
int64_t IntegerArithmetic(ArithmeticOp op, int64_t a, int64_t b, int64_t typeMin) {
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  switch (op) {
    case ArithmeticOp::Add: return static_cast<int64_t>(ua + ub);
    case ArithmeticOp::Sub: return static_cast<int64_t>(ua - ub);
    case ArithmeticOp::Mul: return static_cast<int64_t>(ua * ub);
    case ArithmeticOp::Div:
      if (b == 0) rtl::RaiseDivByZero();
      if (b == -1 && a == typeMin) rtl::RaiseIntOverflow();
      return a / b;
  }
  return 0;
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

template <typename F>
F FloatArithmetic(ArithmeticOp op, F a, F b) {
  F r = 0;
  switch (op) {
    case ArithmeticOp::Add: r = a + b; break;
    case ArithmeticOp::Sub: r = a - b; break;
    case ArithmeticOp::Mul: r = a * b; break;
    case ArithmeticOp::Div:
      if (b == 0 && !std::isnan(a)) {
        if (a == 0) rtl::RaiseInvalidOp();
        rtl::RaiseZeroDivide();
      }
      r = a / b;
      break;
  }
  return static_cast<F>(CheckedFloat(r, {a, b}));
}

// Day number and time of day apart. A part that is missing (the null
// marker) counts as the operation's neutral element and stays missing only
// when both operands lack it; the time is then kept within the day, the
// days it spans carried into the date.
TADLDateTime DateTimeArithmetic(ArithmeticOp op, TADLDateTime a, TADLDateTime b) {
  const bool multiplicative = op == ArithmeticOp::Mul || op == ArithmeticOp::Div;
  const auto part = [&](int32_t x, int32_t y, int32_t missing) {
    if (x == missing && y == missing) return missing;
    const int32_t neutral = multiplicative ? 1 : 0;
    return Wrap32(IntegerArithmetic(op, x == missing ? neutral : x, y == missing ? neutral : y,
                                    INT32_MIN));
  };
  TADLDateTime r{part(a.Date, b.Date, NullEngineDate), part(a.Time, b.Time, ADLNullTime)};
  if (a.Time == ADLNullTime && b.Time == ADLNullTime) return r;
  const int64_t days = FloorDiv(r.Time, rtl::MSecsPerDay);
  r.Time = static_cast<int32_t>(r.Time - days * rtl::MSecsPerDay);
  if (r.Date != NullEngineDate) r.Date = Wrap32(int64_t(r.Date) + days);
  return r;
}

// a op b into `v`, whose type is the operands' common integer-like type.
void StoreIntegerResult(TADLVariant& v, ArithmeticOp op, int64_t a, int64_t b) {
  // Narrow types are computed in 32 bits, where their division cannot trap.
  const TADLBaseFieldType type = v.DataType();
  const bool narrow = IsNarrowInteger(type);
  const int64_t r = IntegerArithmetic(op, a, b, narrow ? INT32_MIN : IntegerTypeMin(type));
  if (narrow) {
    StoreCheckedInteger(v, r);
  } else {
    StoreInteger(v, r);  // keeps the low-order bits
  }
}

// Two stored integers that the left one's type holds, as a running sum
// has them, need no conversion and no common type: true when done so.
bool StoredIntegerArithmetic(TADLVariant& v, const TADLVariant& value, ArithmeticOp op) {
  int64_t a = 0, b = 0;
  if (!StoredInteger(v, a) || !StoredInteger(value, b) || !FitsIntegerType(v.DataType(), b) ||
      GetCompatibleBaseFieldType(v.DataType(), value.DataType()) != v.DataType())
    return false;
  StoreIntegerResult(v, op, a, b);
  return true;
}

void Arithmetic(TADLVariant& v, const TADLVariant& value, ArithmeticOp op) {
  if (StoredIntegerArithmetic(v, value, op)) return;
  if (v.IsNull() || value.IsNull()) {
    v.SetNull(v.DataType());
    return;
  }
  const TADLBaseFieldType common = GetCompatibleBaseFieldType(v.DataType(), value.DataType());
  v.Cast(common);
  if (IsIntegerLikeType(common)) {
    StoreIntegerResult(v, op, ReadInteger(v, common), ReadInteger(value, common));
    return;
  }
  switch (common) {
    case bftDateTime:
      v.SetAsADLDateTime(DateTimeArithmetic(op, v.AsADLDateTime(), value.AsADLDateTime()));
      return;
    case bftSingle: v.SetAsSingle(FloatArithmetic(op, v.AsSingle(), value.AsSingle())); return;
    case bftDouble: v.SetAsDouble(FloatArithmetic(op, v.AsDouble(), value.AsDouble())); return;
    case bftCurrency:
      v.SetAsCurrency(FloatArithmetic(op, v.AsCurrency(), value.AsCurrency()));
      return;
    case bftExtended:
      v.SetAsExtended(FloatArithmetic(op, v.AsExtended(), value.AsExtended()));
      return;
    case bftLogical: v.SetAsBoolean(v.AsBoolean() || value.AsBoolean()); return;
    default: {
      const auto i = static_cast<int>(op);
      throw EADLException(NotNumericCode[i], msg::SNotNumericArgument, {OperatorText[i]});
    }
  }
}

}  // namespace

void TADLVariant::Add(const TADLVariant& value) {
  if (StoredIntegerArithmetic(*this, value, ArithmeticOp::Add)) return;
  if (IsStringDataType() || value.IsStringDataType()) {
    AppendText(value);
    return;
  }
  Arithmetic(*this, value, ArithmeticOp::Add);
}

void TADLVariant::Sub(const TADLVariant& value) { Arithmetic(*this, value, ArithmeticOp::Sub); }

void TADLVariant::Mul(const TADLVariant& value) { Arithmetic(*this, value, ArithmeticOp::Mul); }

void TADLVariant::Division(const TADLVariant& value) {
  try {
    Arithmetic(*this, value, ArithmeticOp::Div);
  } catch (const EADLException&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EADLException(30128, msg::SDivisionError, {e.Message()});
  }
}

void TADLVariant::AddToTotal(const TADLVariant& value) {
  if (IsNull()) {
    Assign(&value, true);
  } else {
    Add(value);
  }
}

void TADLVariant::InvertValue() {
  if (IsNull()) return;
  switch (FDataType) {
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftSignedInt64: {
      const int64_t x = AsInt64();
      if (x == IntegerTypeMin(FDataType)) {
        if (IsNarrowInteger(FDataType)) rtl::RaiseRangeError();
        rtl::RaiseIntOverflow();
      }
      SetAsInt64(-x);
      return;
    }
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32: {
      // Negated into the signed type of the same width, whose bits the
      // unsigned value then holds (5 becomes 251 in 8 bits).
      const int64_t x = AsInt64();
      const TADLBaseFieldType signedType = FDataType == bftUnsignedInt8    ? bftSignedInt8
                                           : FDataType == bftUnsignedInt16 ? bftSignedInt16
                                                                           : bftSignedInt32;
      if (!FitsIntegerType(signedType, -x)) rtl::RaiseRangeError();
      SetAsInt64(-x);
      return;
    }
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency: SetAsExtended(-AsExtended()); return;
    case bftDate: SetAsADLDate(Wrap32(-int64_t(AsADLDate()))); return;
    case bftTime: {
      const int32_t rest = rtl::MSecsPerDay - AsADLTime() % rtl::MSecsPerDay;
      SetAsADLTime(rest % rtl::MSecsPerDay);
      return;
    }
    case bftDateTime: {
      // Zero minus the value, so the time stays within the day; a missing
      // part stays missing.
      const TADLDateTime d = AsADLDateTime();
      const TADLDateTime zero{d.Date == NullEngineDate ? NullEngineDate : 0,
                              d.Time == ADLNullTime ? ADLNullTime : 0};
      SetAsADLDateTime(DateTimeArithmetic(ArithmeticOp::Sub, zero, d));
      return;
    }
    case bftLogical: SetAsBoolean(!AsBoolean()); return;
    default:
      throw EADLException(30123, msg::SCannotInvert,
                          {rtl::AnsiToWide(BaseFieldTypeToSQLName(FDataType))});
  }
}

void TADLVariant::AbsData() {
  if (IsNull()) return;
  if (IsIntegerFieldType(FDataType)) {
    const int64_t x = AsInt64();
    if (x == IntegerTypeMin(FDataType) && x < 0) {
      if (IsNarrowInteger(FDataType)) rtl::RaiseRangeError();
      rtl::RaiseIntOverflow();
    }
    if (x < 0) SetAsInt64(-x);
    return;
  }
  if (!IsFloatOrCurrencyType(FDataType))
    throw EADLException(11651, msg::SNotNumericArgument, {u"*"});
  SetAsExtended(std::fabs(AsExtended()));
}

void TADLVariant::SignData() {
  if (IsNull()) return;
  if (!IsNumericDataType()) throw EADLException(11652, msg::SNotNumericArgument, {u"*"});
  const long double x = AsExtended();
  SetAsInteger(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void TADLVariant::SqrData() {
  if (IsNull()) return;
  switch (FDataType) {
    case bftSignedInt8:
    case bftUnsignedInt8: {
      // Through a 16-bit product, converted back (30051 when it does not fit).
      const int64_t x = AsInt64();
      SetAsWord(static_cast<uint16_t>(x * x));
      return;
    }
    case bftSignedInt16:
    case bftUnsignedInt16: {
      const int64_t x = AsInt64();
      if (x * x > INT32_MAX) rtl::RaiseRangeError();
      SetAsCardinal(static_cast<uint32_t>(x * x));
      return;
    }
    case bftSignedInt32:
    case bftUnsignedInt32:
    case bftSignedInt64: {
      const int64_t x = AsInt64();
      int64_t square = 0;
      if (__builtin_mul_overflow(x, x, &square) || !FitsIntegerType(FDataType, square))
        rtl::RaiseIntOverflow();
      SetAsInt64(square);
      return;
    }
    case bftSingle:
    case bftDouble:
    case bftExtended:
    case bftCurrency: {
      const long double x = AsExtended();
      SetAsExtended(CheckedFloat(x * x, {x}));
      return;
    }
    default: throw EADLException(12511, msg::SNotNumericArgument, {u"SQR"});
  }
}

}  // namespace adl
