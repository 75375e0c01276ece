// rtl::Variant: the platform's self-describing value.
//
// Kinds and their type codes (VarType()): Empty 0, Null 1, the integers
// (Smallint 2, Integer 3, ShortInt 0x10, Byte 0x11, Word 0x12, LongWord 0x13,
// Int64 0x14, UInt64 0x15), Single 4, Double 5, Currency 6, Date 7,
// Boolean 0xB, AnsiString 0x100, UnicodeString 0x102, and the one-dimensional,
// zero-based arrays varArray|varByte (bytes) and varArray|varVariant.
//
// Conversions follow the platform: Empty reads as 0, False or ""; Null does
// not convert; True is -1 as a number; floats become integers rounded to
// even; text converts to a number or date by the given settings (English by
// default). A failed conversion raises EVariantTypeCastError "Could not
// convert variant of type (%s) into type (%s)", a value outside the target
// EVariantOverflowError "Arithmetic overflow converting variant of type (%s)
// into type (%s)".
//
// VarCompareValue: Empty equals only Empty and sorts first; Null equals only
// Null and is otherwise not comparable; numbers (integers of any width, floats,
// currency, dates, Booleans) compare by value; text against text by the
// collation (case-sensitive); text against a number, date or Boolean is
// converted to that first. Arrays are not comparable (EVariantInvalidOpError).
// A value type; distinct objects may be used from different threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/text/currency.h"
#include "rtl/time/date_time.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/format_settings.h"
#include "rtl/text/number_text.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EVariantError, Exception)
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
RTL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
RTL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)  // "Invalid variant operation"
RTL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)   // "Variant or safe array index out of bounds"

using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varUInt64 = 0x0015;
constexpr TVarType varString = 0x0100;
constexpr TVarType varUString = 0x0102;
constexpr TVarType varArray = 0x2000;

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant {
public:
  Variant() = default;  // Empty
  static Variant Null();

  Variant(bool value);
  // Each integer keeps its width and signedness (int16_t is Smallint, ...).
  template <IntegerValue T>
  Variant(T value) {  // NOLINT(google-explicit-constructor): values convert implicitly
    if constexpr (std::is_signed_v<T>) {
      FType = sizeof(T) == 1 ? varShortInt : sizeof(T) == 2 ? varSmallint : sizeof(T) == 4 ? varInteger : varInt64;
      FValue = static_cast<int64_t>(value);
    } else {
      FType = sizeof(T) == 1 ? varByte : sizeof(T) == 2 ? varWord : sizeof(T) == 4 ? varLongWord : varUInt64;
      FValue = static_cast<uint64_t>(value);
    }
  }
  Variant(float value);
  Variant(double value);
  Variant(Currency value);
  Variant(AnsiString value);
  Variant(const char* value);
  Variant(UnicodeString value);
  Variant(const char16_t* value);
  static Variant FromDate(TDateTime value);
  static Variant FromBytes(std::vector<uint8_t> bytes);
  static Variant FromArray(std::vector<Variant> elements);  // the platform's VarArrayOf

  TVarType VarType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsArray() const { return (FType & varArray) != 0; }

  int32_t AsInteger(const FormatSettings& settings = FormatSettings::English()) const;
  int64_t AsInt64(const FormatSettings& settings = FormatSettings::English()) const;
  double AsDouble(const FormatSettings& settings = FormatSettings::English()) const;
  bool AsBoolean(const FormatSettings& settings = FormatSettings::English()) const;
  Currency AsCurrency(const FormatSettings& settings = FormatSettings::English()) const;
  TDateTime AsDate(const FormatSettings& settings = FormatSettings::English()) const;
  UnicodeString AsString(const FormatSettings& settings = FormatSettings::English()) const;
  AnsiString AsAnsiString(const FormatSettings& settings = FormatSettings::English()) const;

  // Arrays: the element count and elements; other kinds raise
  // EVariantInvalidOpError, an index out of range EVariantBadIndexError.
  std::size_t ArrayCount() const;
  Variant Element(std::size_t index) const;  // a byte element is a Byte variant
  const std::vector<uint8_t>& Bytes() const;

private:
  // Integers widen to int64_t/uint64_t, Single to double, Date is a double;
  // FType keeps what the value is.
  using Storage = std::variant<std::monostate, bool, int64_t, uint64_t, double, Currency, AnsiString,
                               UnicodeString, std::vector<uint8_t>, std::vector<Variant>>;

  // The storage is built in place from its alternative: moved from another
  // Storage, GCC 12 at -O2 takes the inactive alternatives for uninitialised.
  template <typename T>
  Variant(TVarType type, T value) : FType(type), FValue(std::in_place_type<T>, std::move(value)) {}

  friend class VariantConverter;
  friend TVariantRelationship VarCompareValue(const Variant&, const Variant&, const FormatSettings&);

  TVarType FType = varEmpty;
  Storage FValue;
};

// The platform's type name ("Integer", "UnicodeString", "Array Byte", ...).
std::u16string VarTypeAsText(TVarType type);

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b,
                                     const FormatSettings& settings = FormatSettings::English());
inline bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }

}  // namespace rtl
