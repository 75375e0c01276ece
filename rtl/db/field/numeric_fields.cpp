/*
 * Converts numbers between a field's stored bytes and the integer, double, text and variant forms
 * callers use. Writes converge on SetAsLargeInt for the integer classes and on SetAsFloat for the
 * float ones; these apply whatever limits the class has and then hand the bytes to SetData. Reads
 * start from GetData, and a false result is taken as no value: number getters then give 0, while
 * text and variant getters give an empty string or Null. The integer classes narrower than 64 bits
 * share one implementation that picks its width from DataType().
 */
#include "rtl/db/field/numeric_fields.h"

#include <cmath>
#include <limits>

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"

namespace rtl {

namespace {

// A field buffer holds the record's bytes: little-endian, as stored.
template <typename T>
T Load(const uint8_t* buffer) {
  return ReadLE<T>({buffer, sizeof(T)}, 0);
}

// T sets the number of bytes written, so callers cast to the stored width first: an int8_t writes
// 1 byte, an int64_t 8.
template <typename T>
void Store(uint8_t* buffer, T value) {
  WriteLE<T>({buffer, sizeof(T)}, 0, value);
}

// Being noreturn, it ends the setter before SetData, so a rejected value leaves the field's data
// alone.
[[noreturn]] void RangeError(const TField& field, const std::u16string& value, const std::u16string& low,
                             const std::u16string& high) {
  DatabaseErrorFmt(dbmsg::SFieldRangeError, {value, field.DisplayName(), low, high});
}

// The nearest integer (ties to even, as the platform's Round), or a range
// error when there is none in 64 bits.
int64_t RoundToInt64(double value) {
  double rounded = std::nearbyint(value);
  // The negated test also catches NaN, for which both comparisons are false. The upper bound is
  // exclusive because 2^63 is a double but 2^63 - 1 is not. With the default rounding mode 2.5
  // becomes 2 and 3.5 becomes 4.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) RaiseRangeError();
  return static_cast<int64_t>(rounded);
}

// Raises instead of wrapping: a plain cast would typically turn 3000000000 into -1294967296.
int32_t CheckedInt32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    RaiseRangeError();
  return static_cast<int32_t>(value);
}

}  // namespace

TNumericField::TNumericField(TFieldType dataType) : TField(dataType, 0) { SetAlignment(taRightJustify); }

void TNumericField::SetIntegerText(const std::u16string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  int64_t number;
  // Text is parsed at 64 bits whatever the field's width, so "70000" for a TSmallintField passes
  // here and fails the range check in SetAsLargeInt.
  if (!TryStrToInt64(value, number)) DatabaseErrorFmt(dbmsg::SInvalidIntegerValue, {value, DisplayName()});
  SetAsLargeInt(number);
}

// --- The integer family -----------------------------------------------------------

TIntegerField::TIntegerField() : TIntegerField(ftInteger, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()) {}

// The range must fit the width that DataSize gives for dataType, since SetAsLargeInt relies on it
// before narrowing the value.
TIntegerField::TIntegerField(TFieldType dataType, int64_t minRange, int64_t maxRange)
    : TNumericField(dataType), FMinRange(minRange), FMaxRange(maxRange) {}

TSmallintField::TSmallintField() : TIntegerField(ftSmallint, INT16_MIN, INT16_MAX) {}
TShortintField::TShortintField() : TIntegerField(ftShortint, INT8_MIN, INT8_MAX) {}
TByteField::TByteField() : TIntegerField(ftByte, 0, UINT8_MAX) {}
TWordField::TWordField() : TIntegerField(ftWord, 0, UINT16_MAX) {}
TAutoIncField::TAutoIncField() : TIntegerField(ftAutoInc, INT32_MIN, INT32_MAX) {}
TLongWordField::TLongWordField() : TIntegerField(ftLongWord, 0, UINT32_MAX) {}

int32_t TIntegerField::DataSize() const {
  switch (DataType()) {
    case ftShortint:
    case ftByte:
      return 1;
    case ftSmallint:
    case ftWord:
      return 2;
    // ftInteger, ftAutoInc and ftLongWord.
    default:
      return 4;
  }
}

// Leaves value untouched when it returns false, so callers either preset it or test the result.
bool TIntegerField::GetValue(int64_t& value) {
  uint8_t buffer[4] = {};
  if (!GetData(buffer)) return false;
  // The type decides between sign and zero extension: the byte FF reads as -1 for ftShortint and
  // as 255 for ftByte.
  switch (DataType()) {
    case ftShortint:
      value = Load<int8_t>(buffer);
      break;
    case ftByte:
      value = Load<uint8_t>(buffer);
      break;
    case ftSmallint:
      value = Load<int16_t>(buffer);
      break;
    case ftWord:
      value = Load<uint16_t>(buffer);
      break;
    case ftLongWord:
      value = Load<uint32_t>(buffer);
      break;
    default:
      value = Load<int32_t>(buffer);
      break;
  }
  return true;
}

void TIntegerField::SetAsLargeInt(int64_t value) {
  int64_t low = FMinRange;
  int64_t high = FMaxRange;
  // Setting either limit puts both in force: with MaxValue 10 and MinValue left at 0, negative
  // values are refused. The limits can narrow the type's range but not widen it, so a TByteField
  // with MaxValue 1000 still stops at 255.
  if (FMinValue != 0 || FMaxValue != 0) {
    low = std::max(low, FMinValue);
    high = std::min(high, FMaxValue);
  }
  if (value < low || value > high) RangeError(*this, IntToStr(value), IntToStr(low), IntToStr(high));
  uint8_t buffer[4] = {};
  // The range check has passed, so these casts lose nothing.
  switch (DataType()) {
    case ftShortint:
      Store(buffer, static_cast<int8_t>(value));
      break;
    case ftByte:
      Store(buffer, static_cast<uint8_t>(value));
      break;
    case ftSmallint:
      Store(buffer, static_cast<int16_t>(value));
      break;
    case ftWord:
      Store(buffer, static_cast<uint16_t>(value));
      break;
    case ftLongWord:
      Store(buffer, static_cast<uint32_t>(value));
      break;
    default:
      Store(buffer, static_cast<int32_t>(value));
      break;
  }
  SetData(buffer);
}

void TIntegerField::SetAsFloat(double value) { SetAsLargeInt(RoundToInt64(value)); }

void TIntegerField::SetAsString(const std::u16string& value) { SetIntegerText(value); }

std::u16string TIntegerField::GetAsString() {
  int64_t value;
  return GetValue(value) ? IntToStr(value) : std::u16string();
}

int32_t TIntegerField::GetAsInteger() {
  // The preset 0 is the result for a null field.
  int64_t value = 0;
  GetValue(value);
  return CheckedInt32(value);  // a LongWord may lie above the Integer range
}

int64_t TIntegerField::GetAsLargeInt() {
  int64_t value = 0;
  GetValue(value);
  return value;
}

double TIntegerField::GetAsFloat() { return static_cast<double>(GetAsLargeInt()); }

Variant TIntegerField::GetAsVariant() {
  int64_t value;
  if (!GetValue(value)) return Variant::Null();
  // The variant gets the integer type of the field's own width and sign, not a 64-bit one.
  switch (DataType()) {
    case ftShortint:
      return Variant(static_cast<int8_t>(value));
    case ftByte:
      return Variant(static_cast<uint8_t>(value));
    case ftSmallint:
      return Variant(static_cast<int16_t>(value));
    case ftWord:
      return Variant(static_cast<uint16_t>(value));
    case ftLongWord:
      return Variant(static_cast<uint32_t>(value));
    default:
      return Variant(static_cast<int32_t>(value));
  }
}

void TIntegerField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64(Settings())); }

// --- TLargeintField ----------------------------------------------------------------

TLargeintField::TLargeintField() : TNumericField(ftLargeint) {}

// Any int64_t fits, so there is no range check here.
void TLargeintField::SetAsLargeInt(int64_t value) {
  uint8_t buffer[8];
  Store(buffer, value);
  SetData(buffer);
}

void TLargeintField::SetAsFloat(double value) { SetAsLargeInt(RoundToInt64(value)); }

void TLargeintField::SetAsString(const std::u16string& value) { SetIntegerText(value); }

int64_t TLargeintField::GetAsLargeInt() {
  uint8_t buffer[8] = {};
  return GetData(buffer) ? Load<int64_t>(buffer) : 0;
}

// Null is tested first because GetAsLargeInt gives 0 both for null and for a stored zero.
std::u16string TLargeintField::GetAsString() { return IsNull() ? std::u16string() : IntToStr(GetAsLargeInt()); }

int32_t TLargeintField::GetAsInteger() { return CheckedInt32(GetAsLargeInt()); }

// Beyond 2^53 a double cannot hold every integer: 9007199254740993 comes back as 9007199254740992.
double TLargeintField::GetAsFloat() { return static_cast<double>(GetAsLargeInt()); }

Variant TLargeintField::GetAsVariant() { return IsNull() ? Variant::Null() : Variant(GetAsLargeInt()); }

void TLargeintField::SetVarValue(const Variant& value) { SetAsLargeInt(value.AsInt64(Settings())); }

// --- TFloatField -------------------------------------------------------------------

TFloatField::TFloatField() : TFloatField(ftFloat, false) {}

// The currency flag changes the formatting in GetText; the stored value is a double either way.
TFloatField::TFloatField(TFieldType dataType, bool currency) : TNumericField(dataType), FCurrency(currency) {}

TCurrencyField::TCurrencyField() : TFloatField(ftCurrency, true) {}

void TFloatField::SetAsFloat(double value) {
  if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue))
    RangeError(*this, FloatToStr(value, Settings()), FloatToStr(FMinValue, Settings()),
               FloatToStr(FMaxValue, Settings()));
  // The double's own 8 bytes are passed without Store, and GetAsFloat reads them back the same
  // way, so the two must change together.
  SetData(&value);
}

void TFloatField::SetAsString(const std::u16string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number;
  if (!TryStrToFloat(value, number, Settings()))
    DatabaseErrorFmt(dbmsg::SInvalidFloatValue, {value, DisplayName()});
  SetAsFloat(number);
}

double TFloatField::GetAsFloat() {
  double value = 0;
  return GetData(&value) ? value : 0;
}

std::u16string TFloatField::GetAsString() { return IsNull() ? std::u16string() : FloatToStr(GetAsFloat(), Settings()); }

// Unlike GetAsString, this applies FPrecision and the currency flag.
std::u16string TFloatField::GetText(bool displayText) {
  if (IsNull()) return {};
  if (!FCurrency) return FloatToStrF(GetAsFloat(), ffGeneral, FPrecision, 0, Settings());
  // Money: with the currency sign for display, plain decimals for editing.
  return FloatToStrF(GetAsFloat(), displayText ? ffCurrency : ffFixed, FPrecision,
                     Settings().CurrencyDecimals, Settings());
}

// Rounds first, then checks 32 bits: 2147483647.6 rounds to 2147483648 and raises.
int32_t TFloatField::GetAsInteger() { return CheckedInt32(RoundToInt64(GetAsFloat())); }

int64_t TFloatField::GetAsLargeInt() { return RoundToInt64(GetAsFloat()); }

rtl::Currency TFloatField::GetAsCurrency() { return rtl::Currency::FromExtended(GetAsFloat()); }

Variant TFloatField::GetAsVariant() { return IsNull() ? Variant::Null() : Variant(GetAsFloat()); }

void TFloatField::SetVarValue(const Variant& value) { SetAsFloat(value.AsDouble(Settings())); }

}  // namespace rtl
