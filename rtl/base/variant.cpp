/*
 * Converts variants to the basic types and compares them. The As methods go through Convert, which
 * turns away Null and arrays, and then call one method of a short-lived VariantConverter that
 * picks its path by the storage alternative. VarCompareValue does its own screening, chooses a
 * common kind for the two values and reuses the same converter. Failures surface as the EVariant
 * exceptions, whose texts name the source and target types.
 */
#include "rtl/base/variant.h"

#include <cmath>
#include <limits>

#include "rtl/time/date_time_text.h"
#include "rtl/text/float_text.h"
#include "rtl/text/format.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace rtl {

// The conversions, with access to the storage; private to this file. The
// storage alternative says the kind (integers widened, Single and Date held
// as double); only Date versus Double needs the type code.
class VariantConverter {
public:
  // Keeps references only, so both the variant and the settings must outlive the converter.
  VariantConverter(const Variant& v, const FormatSettings& settings) : FV(v), FSettings(settings) {}

  bool IsText() const { return FV.FType == varString || FV.FType == varUString; }

  // Integers keep their exact value; floats and Currency round to the
  // nearest integer, ties to even; text is read as an integer or else a float.
  template <typename T>
  T ToInteger(const char16_t* target) const {
    if (const int64_t* v = std::get_if<int64_t>(&FV.FValue)) {
      if (*v < std::numeric_limits<T>::min() || *v > std::numeric_limits<T>::max()) Overflow(target);
      return static_cast<T>(*v);
    }
    if (const uint64_t* v = std::get_if<uint64_t>(&FV.FValue)) {
      // Compared as unsigned, so that a value of 2^63 or more raises for Int64 instead of turning
      // negative.
      if (*v > static_cast<uint64_t>(std::numeric_limits<T>::max())) Overflow(target);
      return static_cast<T>(*v);
    }
    if (IsText()) {
      // Text that does not parse as an integer drops to the float path below, so "2.5" becomes 2
      // and "3.5" becomes 4.
      std::u16string text = Text();
      if constexpr (sizeof(T) == 4) {
        int32_t v;
        if (TryStrToInt(text, v)) return v;
      } else {
        int64_t v;
        if (TryStrToInt64(text, v)) return v;
      }
    }
    // nearbyint follows the current rounding mode; ties go to even because that is the default
    // mode.
    long double r = std::nearbyint(ToExtended(target));
    // T's range is [-2^(n-1), 2^(n-1)); NaN fails both tests.
    constexpr long double limit = -static_cast<long double>(std::numeric_limits<T>::min());
    // Tested after rounding and before the cast, which is undefined for values out of range. For
    // Integer the limit is 2147483648, so 2147483647.5 rounds up to it and overflows.
    if (!(r >= -limit && r < limit)) Overflow(target);
    return static_cast<T>(r);
  }

  // The numeric value; text is read as a float.
  long double ToExtended(const char16_t* target) const {
    if (IsText()) {
      long double v;
      if (!TryStrToFloat(Text(), v, FSettings)) CastError(target);
      return v;
    }
    // The bool branch must come before the arithmetic one: bool is arithmetic too, and True would
    // otherwise read as 1 instead of -1.
    return std::visit(
        [&](const auto& v) -> long double {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) return 0;  // Empty
          else if constexpr (std::is_same_v<T, bool>) return v ? -1 : 0;
          else if constexpr (std::is_arithmetic_v<T>) return static_cast<long double>(v);
          else if constexpr (std::is_same_v<T, Currency>) return v.ToExtended();
          else CastError(target);
        },
        FV.FValue);
  }

  double ToDouble() const {
    if (!IsText()) return static_cast<double>(ToExtended(u"Double"));
    double v;
    if (!TryStrToFloat(Text(), v, FSettings)) CastError(u"Double");
    return v;
  }

  // Text other than True or False must be a number: "0" is False, "-1" is True, and text that is
  // no number raises the cast error.
  bool ToBoolean() const {
    if (const bool* b = std::get_if<bool>(&FV.FValue)) return *b;
    if (IsText()) {
      std::u16string text = Text();
      if (SameText(text, u"True")) return true;
      if (SameText(text, u"False")) return false;
    }
    return ToExtended(u"Boolean") != 0;
  }

  Currency ToCurrency() const {
    if (const Currency* c = std::get_if<Currency>(&FV.FValue)) return *c;
    if (IsText()) {
      Currency c;
      if (!TryStrToCurr(Text(), c, FSettings)) CastError(u"Currency");
      return c;
    }
    // Only EInvalidOp is taken as a value out of Currency's range; a cast error raised by
    // ToExtended belongs to another family and passes through.
    try {
      return Currency::FromExtended(ToExtended(u"Currency"));
    } catch (const EInvalidOp&) {
      Overflow(u"Currency");
    }
  }

  // A value that is not text is taken as the date number itself, so Empty gives date 0.
  TDateTime ToDate() const {
    if (!IsText()) return static_cast<TDateTime>(ToExtended(u"Date"));
    TDateTime d;
    if (!TryStrToDateTime(Text(), d, FSettings)) CastError(u"Date");
    return d;
  }

  UnicodeString ToString(const char16_t* target) const {
    if (IsText()) return Text();
    // bool is tested before the integral types, as it is one of them and would otherwise reach
    // IntToStr.
    return std::visit(
        [&](const auto& v) -> UnicodeString {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) return {};  // Empty
          else if constexpr (std::is_same_v<T, bool>) return v ? u"True" : u"False";
          else if constexpr (std::is_integral_v<T>) return IntToStr(v);
          else if constexpr (std::is_same_v<T, double>)
            return FV.FType == varDate ? DateTimeToStr(v, FSettings) : FloatToStr(v, FSettings);
          else if constexpr (std::is_same_v<T, Currency>) return CurrToStr(v, FSettings);
          else CastError(target);
        },
        FV.FValue);
  }

  // Public because Convert raises it too, before any conversion starts.
  [[noreturn]] void CastError(const char16_t* target) const {
    throw EVariantTypeCastError(Format(u"Could not convert variant of type (%s) into type (%s)",
                                       {VarTypeAsText(FV.FType), target}));
  }

private:
  [[noreturn]] void Overflow(const char16_t* target) const {
    throw EVariantOverflowError(Format(u"Arithmetic overflow converting variant of type (%s) into type (%s)",
                                       {VarTypeAsText(FV.FType), target}));
  }

  std::u16string Text() const {
    if (FV.FType == varString) return AnsiToWide(std::get<AnsiString>(FV.FValue));
    return std::get<UnicodeString>(FV.FValue);
  }

  const Variant& FV;
  const FormatSettings& FSettings;
};

namespace {

// Null must be stopped here: it holds the same monostate as Empty, so the converter would read it
// as 0, False or an empty text.
VariantConverter Convert(const Variant& v, const FormatSettings& settings, const char16_t* target) {
  VariantConverter c(v, settings);
  if (v.IsNull() || v.IsArray()) c.CastError(target);
  return c;
}

[[noreturn]] void RaiseInvalidOperation() { throw EVariantInvalidOpError(u"Invalid variant operation"); }

// Uses only == and <, so it serves bool, dates and long double alike; a NaN on either side fails
// all three tests.
template <typename T>
TVariantRelationship Relation(const T& a, const T& b) {
  if (a == b) return vrEqual;
  if (a < b) return vrLessThan;
  if (b < a) return vrGreaterThan;
  return vrNotEqual;  // NaN
}

}  // namespace


// The type code alone sets Null apart from Empty, since both store monostate.
Variant Variant::Null() { return Variant(varNull, std::monostate{}); }
Variant::Variant(bool value) : FType(varBoolean), FValue(value) {}
Variant::Variant(float value) : FType(varSingle), FValue(static_cast<double>(value)) {}
Variant::Variant(double value) : FType(varDouble), FValue(value) {}
Variant::Variant(Currency value) : FType(varCurrency), FValue(value) {}
Variant::Variant(AnsiString value) : FType(varString), FValue(std::move(value)) {}
// Without a constructor for character pointers, a literal would convert to bool and make a Boolean
// variant.
Variant::Variant(const char* value) : Variant(AnsiString(value)) {}
Variant::Variant(UnicodeString value) : FType(varUString), FValue(std::move(value)) {}
Variant::Variant(const char16_t* value) : Variant(UnicodeString(value)) {}

Variant Variant::FromDate(TDateTime value) { return Variant(varDate, value); }

Variant Variant::FromBytes(std::vector<uint8_t> bytes) {
  return Variant(varArray | varByte, std::move(bytes));
}

Variant Variant::FromArray(std::vector<Variant> elements) {
  return Variant(varArray | varVariant, std::move(elements));
}

int32_t Variant::AsInteger(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Integer").ToInteger<int32_t>(u"Integer");
}

int64_t Variant::AsInt64(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Int64").ToInteger<int64_t>(u"Int64");
}

double Variant::AsDouble(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Double").ToDouble();
}

bool Variant::AsBoolean(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Boolean").ToBoolean();
}

Currency Variant::AsCurrency(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Currency").ToCurrency();
}

TDateTime Variant::AsDate(const FormatSettings& settings) const {
  return Convert(*this, settings, u"Date").ToDate();
}

UnicodeString Variant::AsString(const FormatSettings& settings) const {
  return Convert(*this, settings, u"UnicodeString").ToString(u"UnicodeString");
}

AnsiString Variant::AsAnsiString(const FormatSettings& settings) const {
  // Returned as stored, since the path below would send the bytes to UTF-16 and back.
  if (FType == varString) return std::get<AnsiString>(FValue);
  return WideToAnsi(Convert(*this, settings, u"String").ToString(u"String"));
}

std::size_t Variant::ArrayCount() const {
  if (FType == (varArray | varByte)) return std::get<std::vector<uint8_t>>(FValue).size();
  if (FType == (varArray | varVariant)) return std::get<std::vector<Variant>>(FValue).size();
  RaiseInvalidOperation();
}

Variant Variant::Element(std::size_t index) const {
  // ArrayCount raises for anything but the two array kinds, so after this line a type that is not
  // a byte array must be an array of variants. With an empty array every index raises.
  if (index >= ArrayCount()) throw EVariantBadIndexError(u"Variant or safe array index out of bounds");
  if (FType == (varArray | varByte)) return Variant(std::get<std::vector<uint8_t>>(FValue)[index]);
  return std::get<std::vector<Variant>>(FValue)[index];
}

// The reference points into this variant and is good only while the variant lives and keeps its
// value.
const std::vector<uint8_t>& Variant::Bytes() const {
  if (FType != (varArray | varByte)) RaiseInvalidOperation();
  return std::get<std::vector<uint8_t>>(FValue);
}

std::u16string VarTypeAsText(TVarType type) {
  // Indexed by type code, so the order must follow the var constants, and codes without a constant
  // here still need their slot.
  static constexpr const char16_t* kNames[] = {
      u"Empty",   u"Null",     u"Smallint", u"Integer",  u"Single",  u"Double", u"Currency", u"Date",
      u"OleStr",  u"Dispatch", u"Error",    u"Boolean",  u"Variant", u"Unknown", u"Decimal", u"$000F",
      u"ShortInt", u"Byte",    u"Word",     u"LongWord", u"Int64",   u"UInt64"};
  // The array flag is taken off for the lookup and put back as a prefix: 0x2011 leaves 0x0011,
  // entry 17, and gives "Array Byte".
  TVarType base = type & ~varArray;
  std::u16string name;
  if (base < std::size(kNames)) name = kNames[base];
  else if (base == varString) name = u"String";
  else if (base == varUString) name = u"UnicodeString";
  else name = u"$" + IntToHex(base, 4);
  return (type & varArray) ? u"Array " + name : name;
}

// The order of the tests matters: Empty is settled before Null, and both before arrays. Empty
// against Null is therefore vrLessThan, and Empty or Null against an array gives a result instead
// of raising.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b, const FormatSettings& settings) {
  if (a.IsEmpty() || b.IsEmpty()) return Relation(!a.IsEmpty(), !b.IsEmpty());
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  if (a.IsArray() || b.IsArray()) RaiseInvalidOperation();
  // Built directly rather than through Convert, as Null and arrays are already dealt with above.
  VariantConverter ca(a, settings), cb(b, settings);
  if (ca.IsText() && cb.IsText()) {
    int c = WideCompareStr(ca.ToString(u"UnicodeString"), cb.ToString(u"UnicodeString"));
    return c == 0 ? vrEqual : c < 0 ? vrLessThan : vrGreaterThan;
  }
  // Text meets a value of another kind: it is read as that kind.
  if (a.FType == varBoolean || b.FType == varBoolean) {
    // Two Booleans compare as False before True; as numbers True would be -1 and sort first. A
    // Boolean against a number skips this and compares by value below, so True equals -1 and not
    // 1.
    if (a.FType == b.FType || ca.IsText() || cb.IsText()) return Relation(ca.ToBoolean(), cb.ToBoolean());
  }
  if (a.FType == varDate || b.FType == varDate) {
    // Only text needs the date reading; a date against a number compares as plain numbers below.
    if (ca.IsText() || cb.IsText()) return Relation(ca.ToDate(), cb.ToDate());
  }
  // A long double with a 64-bit significand holds every int64_t and uint64_t exactly, where double
  // would make 2^53 and 2^53 + 1 equal. Text that is not a number raises the cast error here.
  return Relation(ca.ToExtended(u"Double"), cb.ToExtended(u"Double"));
}

}  // namespace rtl
