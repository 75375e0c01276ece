/*
 * Converts one stored value to another storage type in stages. Convert rejects types without a
 * rule, copies equal fixed-width types byte for byte, and otherwise decodes the source and hands
 * it to the From function for that kind of source. That function picks the rule for the target
 * type and passes the value to a Make function, which fills the Result. RunConversion wraps the
 * whole path and turns internal failures into engine errors, while ConvertValue and
 * ConvertFixedValue decide where the result ends up. The state shared between calls is the format
 * settings held by CurrentSettings.
 */
#include "engine/core/value/conversion.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/value/date_time.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"
#include "rtl/text/currency.h"
#include "rtl/time/date_time_text.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// Raised inside a conversion and turned into 30051 / 30052 at the top.
struct ConversionFailed {};
struct NoConversionRule {};

// Neither helper returns, so the code after a failed test may rely on that test having passed.
[[noreturn]] void Fail() { throw ConversionFailed{}; }
[[noreturn]] void NoRule() { throw NoConversionRule{}; }

// 2 to the power 63, one above the largest int64_t. It is exact in binary floating point, so the
// range tests use it as an exclusive upper bound.
constexpr long double Two63 = 9223372036854775808.0L;

// Float text is read with "." first, whatever the locale.
rtl::FormatSettings PointSettings(const rtl::FormatSettings& settings) {
  rtl::FormatSettings point = settings;
  point.DecimalSeparator = u'.';
  return point;
}

// Built on first use. The reference stays valid when the settings are replaced, because
// SetValueFormatSettings assigns into the same object.
rtl::FormatSettings& CurrentSettings() {
  static rtl::FormatSettings settings = rtl::FormatSettings::English();
  return settings;
}

bool IsByteText(TADLBaseFieldType t) {
  return t == bftChar || t == bftVarchar || t == bftBlob || t == bftClob;
}
// Depends on the order of the enum: a type inserted between bftSingle and bftExtended would count
// as a float.
bool IsFloatType(TADLBaseFieldType t) { return t >= bftSingle && t <= bftExtended; }
bool IsFloatOrCurrency(TADLBaseFieldType t) { return IsFloatType(t) || t == bftCurrency; }

// A text read from a source block, in the width it was stored in.
struct Text {
  // Selects which of the two strings holds the text; the other stays empty.
  bool Wide = false;
  std::string Narrow;
  std::u16string WideText;

  std::u16string AsWide() const { return Wide ? WideText : rtl::AnsiToWide(Narrow); }
  std::string AsNarrow() const { return Wide ? rtl::WideToAnsi(WideText) : Narrow; }
};

// --- results ---------------------------------------------------------------

// Where a conversion leaves its result: a fixed-width value in the caller's
// bytes (no allocation, so per-row arithmetic and comparison stay off the
// heap), a text in a new block.
struct Result {
  uint8_t* Fixed;
  // Set for text results alone. ConvertValue tests it to tell a finished block from bytes that
  // still need one.
  ValueBlockPtr Block;
  int32_t Size = 0;
};

// Sets the size as well as returning the target, so each fixed-width result must be written
// through here or out.Size stays 0.
uint8_t* FixedBytes(TADLBaseFieldType to, Result& out) {
  out.Size = GetValueBufferSize(to, 0);
  return out.Fixed;
}

// An empty text result has no rule, except when the type stays the same.
void MakeText(TADLBaseFieldType to, const Text& text, bool allowEmpty, Result& out) {
  // FromText allows an empty text when source and target types are equal: empty bftVarchar to
  // bftVarchar gives an empty block, but to bftChar it raises 30052.
  const bool empty = text.Wide ? text.WideText.empty() : text.Narrow.empty();
  if (empty && !allowEmpty) NoRule();
  switch (to) {
    case bftChar:
    case bftVarchar: out.Block = NewTextBlock(text.AsNarrow(), false, out.Size); return;
    case bftWideChar:
    case bftWideVarchar: out.Block = NewTextBlock(text.AsWide(), false, out.Size); return;
    case bftBlob:  // binary: the bytes as they were stored
      out.Block = text.Wide ? NewTextBlock(text.WideText, true, out.Size)
                            : NewTextBlock(text.Narrow, true, out.Size);
      return;
    case bftClob: out.Block = NewTextBlock(text.AsNarrow(), true, out.Size); return;
    case bftWideClob: out.Block = NewTextBlock(text.AsWide(), true, out.Size); return;
    default: NoRule();
  }
}

// For text produced from numbers, dates and Booleans. It starts out wide and is narrowed by the
// other overload when the target needs it.
void MakeText(TADLBaseFieldType to, std::u16string text, Result& out) {
  if (!IsCharacterFieldType(to)) NoRule();
  MakeText(to, Text{true, {}, std::move(text)}, false, out);
}

bool FitsInteger(TADLBaseFieldType to, int64_t v) {
  switch (to) {
    case bftSignedInt8: return v >= INT8_MIN && v <= INT8_MAX;
    case bftSignedInt16: return v >= INT16_MIN && v <= INT16_MAX;
    case bftSignedInt32:
    // Dates and times are held in 32 bits. For bftDateTime the value tested is the day number
    // alone.
    case bftDate:
    case bftTime:
    case bftDateTime: return v >= INT32_MIN && v <= INT32_MAX;
    case bftUnsignedInt8: return v >= 0 && v <= UINT8_MAX;
    case bftUnsignedInt16: return v >= 0 && v <= UINT16_MAX;
    case bftUnsignedInt32: return v >= 0 && v <= UINT32_MAX;
    // bftSignedInt64 lands here: every int64_t fits it.
    default: return true;
  }
}

// Used before MakeInteger where losing high bits would be wrong: -1 for bftUnsignedInt8 fails here
// instead of being stored as 255.
int64_t Checked(TADLBaseFieldType to, int64_t v) {
  if (!FitsInteger(to, v)) Fail();
  return v;
}

// Truncated toward zero; fails outside the 64-bit range (and for NaN).
int64_t TruncToInt64(long double v) {
  const long double t = std::trunc(v);
  // The range test is negated on purpose: comparisons with NaN are false, so NaN fails too.
  // Without the test, the cast of an out-of-range value would be undefined.
  if (!(t >= -Two63 && t < Two63)) Fail();
  return static_cast<int64_t>(t);
}

int64_t RoundToInt64(long double v) {
  // Follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
  const long double r = std::nearbyint(v);
  if (!(r >= -Two63 && r < Two63)) Fail();
  return static_cast<int64_t>(r);
}

// Stores the low-order bits of `v` in the integer type `to`.
void MakeInteger(TADLBaseFieldType to, int64_t v, Result& out) {
  // No range check happens here: 300 stored as bftUnsignedInt8 becomes 300 - 256 = 44. Callers
  // that must refuse such a value call Checked first.
  uint8_t* p = FixedBytes(to, out);
  switch (to) {
    case bftSignedInt8: rtl::PutLE(p, static_cast<int8_t>(v)); break;
    case bftSignedInt16: rtl::PutLE(p, static_cast<int16_t>(v)); break;
    case bftSignedInt32:
    case bftDate:
    case bftTime: rtl::PutLE(p, static_cast<int32_t>(v)); break;
    case bftSignedInt64: rtl::PutLE(p, v); break;
    case bftUnsignedInt8: rtl::PutLE(p, static_cast<uint8_t>(v)); break;
    case bftUnsignedInt16: rtl::PutLE(p, static_cast<uint16_t>(v)); break;
    case bftUnsignedInt32: rtl::PutLE(p, static_cast<uint32_t>(v)); break;
    default: NoRule();
  }
}

// A float in the precision of `to`; a finite value that does not fit fails.
void MakeFloat(TADLBaseFieldType to, long double v, Result& out) {
  uint8_t* p = FixedBytes(to, out);
  switch (to) {
    case bftSingle: {
      const auto f = static_cast<float>(v);
      // Fails when narrowing itself overflows, as with 1e39 for a float. An infinity or NaN
      // already in the source passes through.
      if (std::isfinite(v) && !std::isfinite(f)) Fail();
      rtl::PutLE(p, f);
      break;
    }
    case bftDouble:
    // An amount is stored as a double and is not rounded to currency digits here; FromText and
    // FromDateTime pass it through rtl::Currency beforehand.
    case bftCurrency: {
      const auto d = static_cast<double>(v);
      if (std::isfinite(v) && !std::isfinite(d)) Fail();
      rtl::PutLE(p, d);
      break;
    }
    case bftExtended: StoreExtended(p, v); break;
    default: NoRule();
  }
}

void MakeDateTime(TADLDateTime v, Result& out) {
  StoreADLDateTime(FixedBytes(bftDateTime, out), v);
}

// A Boolean is a 16-bit integer with true stored as -1, all bits set. Convert reads any nonzero
// value as true.
void MakeLogical(bool v, Result& out) {
  rtl::PutLE(FixedBytes(bftLogical, out), static_cast<int16_t>(v ? -1 : 0));
}

// --- conversions by source -------------------------------------------------

void FromText(const Text& text, TADLBaseFieldType from, TADLBaseFieldType to, Result& out,
              const rtl::FormatSettings& settings) {
  // Text to text needs no parsing. This is also the path for equal text types, which Convert does
  // not copy itself.
  if (IsStringFieldType(to) || to == bftBlob) return MakeText(to, text, from == to, out);
  const std::u16string s = text.AsWide();
  switch (to) {
    case bftSignedInt64: {
      int64_t v;
      if (!rtl::TryStrToInt64(s, v)) Fail();
      return MakeInteger(to, v, out);
    }
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32: {
      // Parsed as a signed 32-bit number first and then checked against the target: "300" for
      // bftUnsignedInt8 parses but fails in Checked.
      int32_t v;
      if (!rtl::TryStrToInt(s, v)) Fail();
      return MakeInteger(to, Checked(to, v), out);
    }
    case bftSingle:
    case bftDouble:
    case bftExtended: {
      long double v;
      if (!rtl::TryStrToFloat(s, v, PointSettings(settings)) && !rtl::TryStrToFloat(s, v, settings))
        Fail();
      return MakeFloat(to, v, out);
    }
    case bftCurrency: {
      // Unlike floats, amounts are read with the given settings alone, without a first attempt
      // using a point.
      rtl::Currency amount;
      if (!rtl::TryStrToCurr(s, amount, settings)) Fail();
      return MakeFloat(to, amount.ToExtended(), out);
    }
    case bftDate:
    case bftTime: {
      // The parsers give a platform date-time, whose day 0 differs from the engine's, so the value
      // must pass through the date_time.h functions before it is stored.
      double v;
      const bool ok =
          to == bftDate ? rtl::TryStrToDate(s, v, settings) : rtl::TryStrToTime(s, v, settings);
      if (!ok) Fail();
      return MakeInteger(to, to == bftDate ? DateTimeToADLDate(v) : DateTimeToADLTime(v), out);
    }
    case bftDateTime: {
      double v;
      if (!rtl::TryStrToDateTime(s, v, settings)) Fail();
      return MakeDateTime(DateTimeToADLDateTime(v), out);
    }
    case bftLogical: {
      // Text never fails here: "1" and "true" in any letter case are true, and everything else,
      // such as "2", "yes" or an empty text, is false.
      const std::u16string upper = rtl::WideUpperCase(s);
      return MakeLogical(upper == u"1" || upper == u"TRUE", out);
    }
    default: NoRule();
  }
}

// Integers, and the day numbers and milliseconds of dates and times, as
// numbers. With `checked` an integer target must hold the value; without,
// it keeps the low-order bits.
void NumberTo(int64_t v, bool checked, TADLBaseFieldType to, Result& out) {
  if (IsIntegerFieldType(to)) return MakeInteger(to, checked ? Checked(to, v) : v, out);
  if (IsFloatOrCurrency(to)) return MakeFloat(to, static_cast<long double>(v), out);
  NoRule();
}

// isUnsigned also decides the range check. A bftUnsignedInt16 holding 300 fails for
// bftUnsignedInt8, while a bftSignedInt16 holding 300 keeps its low-order bits and stores 44.
void FromInteger(int64_t v, bool isUnsigned, TADLBaseFieldType to, Result& out) {
  switch (to) {
    case bftDate:
    case bftTime: return MakeInteger(to, isUnsigned ? Checked(to, v) : v, out);
    case bftDateTime:
      // The integer is taken as an engine day number, and the null time marks a date without a
      // time of day.
      return MakeDateTime({static_cast<int32_t>(isUnsigned ? Checked(to, v) : v), ADLNullTime},
                          out);
    case bftLogical: return MakeLogical(v != 0, out);
    default:
      if (IsCharacterFieldType(to)) return MakeText(to, rtl::AnsiToWide(std::to_string(v)), out);
      return NumberTo(v, isUnsigned, to, out);
  }
}

void FromFloat(long double v, TADLBaseFieldType from, TADLBaseFieldType to, Result& out,
               const rtl::FormatSettings& settings) {
  const bool rounds = from == bftDouble;  // Single and Extended truncate
  // Amounts have no rule for dates and times, so this must come before the switch, which would
  // accept them.
  if (from == bftCurrency && IsDateTimeFieldType(to)) NoRule();
  switch (to) {
    case bftDate: return MakeInteger(to, Checked(to, TruncToInt64(v)), out);
    case bftTime:
      // The number counts milliseconds, not days. The remainder drops whole days, so 86400005
      // gives 5, and it always fits 32 bits, which is why Checked is not needed.
      return MakeInteger(to, (rounds ? RoundToInt64(v) : TruncToInt64(v)) % rtl::MSecsPerDay, out);
    case bftDateTime: {
      // The time is that of the day's absolute fraction; one rounding up to
      // midnight belongs to the next day.
      TADLDateTime result{static_cast<int32_t>(Checked(to, TruncToInt64(v))), 0};
      // Here the number counts engine days: 2.75 gives day 2 and 0.75 * 86400000 = 64800000 ms,
      // which is 18:00. For -2.75 the day is -2 with the same time.
      const long double ms = std::fabs(v - std::trunc(v)) * rtl::MSecsPerDay;
      const int64_t time = rounds ? RoundToInt64(ms) : TruncToInt64(ms);
      if (time < rtl::MSecsPerDay) {
        result.Time = static_cast<int32_t>(time);
      } else {
        // Time stays 0, midnight. The sum is done in 64 bits so that a day number of INT32_MAX
        // fails in Checked instead of overflowing.
        result.Date = static_cast<int32_t>(Checked(to, int64_t(result.Date) + 1));
      }
      return MakeDateTime(result, out);
    }
    case bftLogical: return MakeLogical(v != 0, out);
    default:
      if (IsCharacterFieldType(to)) {
        return MakeText(to,
                        from == bftCurrency
                            ? rtl::CurrToStr(rtl::Currency::FromExtended(v), settings)
                            : rtl::FloatToStr(v, settings),
                        out);
      }
      if (IsFloatOrCurrency(to)) return MakeFloat(to, v, out);
      // Fractions are cut off whatever the source precision, and the range is checked: 2.9 gives
      // 2, and 300.7 fails for bftUnsignedInt8.
      return NumberTo(TruncToInt64(v), true, to, out);
  }
}

// Day numbers of dates and milliseconds of times, each with its null marker.
void FromDateOrTime(int32_t v, TADLBaseFieldType from, TADLBaseFieldType to, Result& out,
                    const rtl::FormatSettings& settings) {
  const bool isDate = from == bftDate;
  // Dates and times have different null markers, so the tests below must use the one that belongs
  // to the source.
  const int32_t null = isDate ? NullEngineDate : ADLNullTime;
  switch (to) {
    case bftDate: return MakeInteger(to, v, out);
    // Convert has already copied equal types, so the value arriving here is a day number, which is
    // reused as a count of milliseconds.
    case bftTime: return MakeInteger(to, v % rtl::MSecsPerDay, out);
    case bftDateTime:
      // The half that the source lacks gets its own null marker.
      return MakeDateTime(isDate ? TADLDateTime{v, ADLNullTime} : TADLDateTime{NullEngineDate, v},
                          out);
    // Tests for null, not for zero: midnight, stored as 0, is true.
    case bftLogical: return MakeLogical(v != null, out);
    default:
      if (IsCharacterFieldType(to)) {
        if (v == null) NoRule();
        return MakeText(to,
                        isDate ? rtl::DateToStr(ADLDateToDateTime(v), settings)
                               : rtl::TimeToStr(ADLTimeToDateTime(v), settings),
                        out);
      }
      // A null marker is treated as a plain number: a null time gives -1 for a signed target and
      // fails for an unsigned one.
      return NumberTo(v, true, to, out);
  }
}

void FromDateTime(TADLDateTime v, TADLBaseFieldType to, Result& out,
                  const rtl::FormatSettings& settings) {
  switch (to) {
    case bftDate: return MakeInteger(to, v.Date, out);
    case bftTime: return MakeInteger(to, v.Time, out);
    case bftLogical: return MakeLogical(v.Date != NullEngineDate || v.Time != ADLNullTime, out);
    default:
      if (IsCharacterFieldType(to)) {
        // Only a value with both halves null has no text. If one half is null,
        // ADLDateTimeToDateTime counts it as 0.
        if (v.Date == NullEngineDate && v.Time == ADLNullTime) NoRule();
        return MakeText(to, rtl::DateTimeToStr(ADLDateTimeToDateTime(v), settings), out);
      }
      if (IsFloatOrCurrency(to)) {
        // Engine days plus the fraction of a day: day 2 at 64800000 ms gives 2.75, which FromFloat
        // splits back into the same pair. Null halves add nothing.
        long double days = v.Date == NullEngineDate ? 0 : v.Date;
        if (v.Time != ADLNullTime) days += static_cast<long double>(v.Time) / rtl::MSecsPerDay;
        if (to == bftCurrency) days = rtl::Currency::FromExtended(days).ToExtended();
        return MakeFloat(to, days, out);
      }
      // The time of day is dropped; integers receive the day number.
      return NumberTo(v.Date, true, to, out);
  }
}

void FromLogical(bool v, TADLBaseFieldType to, Result& out) {
  // The words are fixed, whatever the locale, and FromText reads "True" back as true.
  if (IsCharacterFieldType(to)) return MakeText(to, v ? u"True" : u"False", out);
  if (to == bftCurrency) NoRule();
  // True becomes 1, not the stored -1, and fits every integer type, so no check is needed.
  return NumberTo(v ? 1 : 0, false, to, out);
}

void Convert(const void* p, TADLBaseFieldType from, TADLBaseFieldType to, Result& out,
             int32_t sourceSize, const rtl::FormatSettings& settings) {
  // Applies even when both types are equal, so it must precede the copy below. It depends on the
  // enum keeping bftBytes and the types without rules at its end.
  for (TADLBaseFieldType t : {from, to})
    if (t == bftUnknown || t >= bftBytes) NoRule();  // bytes convert to nothing
  const bool textSource = IsStringFieldType(from) || from == bftBlob;
  // A block shorter than its type (a size read from a stream, say) is read
  // as if zero-filled, never past its end.
  std::array<uint8_t, 16> padded{};
  // A negative size means no bound is known. Values are little-endian, so padding adds high zero
  // bytes: the two bytes 34 12 (hex) read as bftSignedInt32 give 0x1234.
  if (!textSource && sourceSize >= 0 && sourceSize < GetValueBufferSize(from, 0)) {
    std::memcpy(padded.data(), p, static_cast<std::size_t>(sourceSize));
    p = padded.data();
  }
  // The bytes are copied unread, so null markers and NaN survive unchanged. Text is left out
  // because its length varies.
  if (from == to && !textSource) {
    uint8_t* bytes = FixedBytes(to, out);  // sets out.Size: before the copy reads it
    std::memcpy(bytes, p, static_cast<std::size_t>(out.Size));
    return;
  }
  if (IsByteText(from))
    return FromText({false, LoadAnsiText(p, sourceSize), {}}, from, to, out, settings);
  if (IsWideStringFieldType(from))
    return FromText({true, {}, LoadWideText(p, sourceSize)}, from, to, out, settings);
  // Must stay below the text branches, since text may become a BLOB.
  if (IsBLOBFieldType(to)) NoRule();  // no number, date or Boolean becomes a BLOB
  switch (from) {
    case bftSignedInt8: return FromInteger(rtl::GetLE<int8_t>(p), false, to, out);
    case bftSignedInt16: return FromInteger(rtl::GetLE<int16_t>(p), false, to, out);
    case bftSignedInt32: return FromInteger(rtl::GetLE<int32_t>(p), false, to, out);
    case bftSignedInt64: return FromInteger(rtl::GetLE<int64_t>(p), false, to, out);
    // The unsigned types, up to 32 bits, widen into int64_t without loss, so FromInteger needs one
    // signature for all.
    case bftUnsignedInt8: return FromInteger(rtl::GetLE<uint8_t>(p), true, to, out);
    case bftUnsignedInt16: return FromInteger(rtl::GetLE<uint16_t>(p), true, to, out);
    case bftUnsignedInt32: return FromInteger(rtl::GetLE<uint32_t>(p), true, to, out);
    case bftSingle: return FromFloat(rtl::GetLE<float>(p), from, to, out, settings);
    case bftDouble:
    case bftCurrency: return FromFloat(rtl::GetLE<double>(p), from, to, out, settings);
    case bftExtended: return FromFloat(LoadExtended(p), from, to, out, settings);
    case bftDate:
    case bftTime: return FromDateOrTime(rtl::GetLE<int32_t>(p), from, to, out, settings);
    case bftDateTime: return FromDateTime(LoadADLDateTime(p), to, out, settings);
    case bftLogical: return FromLogical(rtl::GetLE<int16_t>(p) != 0, to, out);
    default: NoRule();
  }
}

}  // namespace

const rtl::FormatSettings& ValueFormatSettings() { return CurrentSettings(); }

// Assigns without a lock, so no conversion may be running on another thread.
void SetValueFormatSettings(const rtl::FormatSettings& settings) { CurrentSettings() = settings; }

namespace {

// Runs a conversion, turning its failures into the engine's errors.
void RunConversion(const void* buffer, TADLBaseFieldType fromType, TADLBaseFieldType toType,
                   Result& out, int32_t sourceSize, const rtl::FormatSettings& settings) {
  // Builds the exception without throwing it, so the type names are looked up only after a
  // failure.
  auto raise = [&](int32_t code) {
    return EADLException(code, msg::SCannotCast,
                         {rtl::AnsiToWide(BaseFieldTypeToSQLName(fromType)),
                          rtl::AnsiToWide(BaseFieldTypeToSQLName(toType))});
  };
  try {
    Convert(buffer, fromType, toType, out, sourceSize, settings);
  } catch (const ConversionFailed&) {
    throw raise(30051);
  } catch (const NoConversionRule&) {
    throw raise(30052);
  } catch (const rtl::Exception&) {
    throw raise(30051);
  }
}

}  // namespace

ValueBlockPtr ConvertValue(const void* buffer, TADLBaseFieldType fromType, TADLBaseFieldType toType,
                           int32_t& size, int32_t sourceSize, const rtl::FormatSettings& settings) {
  FixedValueBytes fixed;
  Result out{fixed.data(), nullptr};
  RunConversion(buffer, fromType, toType, out, sourceSize, settings);
  // Reached only on success; after an exception the caller's size is unchanged.
  size = out.Size;
  // A text already has its own block, which is handed over. A fixed-width value still lies in the
  // local buffer and is copied to a new block below.
  if (out.Block) return std::move(out.Block);
  ValueBlockPtr block = AllocValueBlock(out.Size);
  std::memcpy(block.get(), fixed.data(), static_cast<std::size_t>(out.Size));
  return block;
}

int32_t ConvertFixedValue(const void* buffer, TADLBaseFieldType fromType, TADLBaseFieldType toType,
                          FixedValueBytes& value, int32_t sourceSize,
                          const rtl::FormatSettings& settings) {
  // A text target would leave its result in out.Block, which is dropped on return, and value would
  // stay unwritten.
  ADL_ASSERT(FixedValueSize(toType) > 0);
  Result out{value.data(), nullptr};
  RunConversion(buffer, fromType, toType, out, sourceSize, settings);
  return out.Size;
}

ValueBlockPtr ConvertValueBuffer(const void* buffer, TADLBaseFieldType fromType,
                                 TADLBaseFieldType toType) {
  // The size is discarded and no source size is passed, so the source must hold a complete value.
  int32_t size;
  return ConvertValue(buffer, fromType, toType, size);
}

}  // namespace adl
