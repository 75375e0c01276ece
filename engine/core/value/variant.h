// TADLVariant: the engine's one value type, a storage type, a null flag and a
// data block. Field values, constants, expression results, parameters and
// defaults are all TADLVariants.
//
// The block is either the value's own (held inside the value when it is
// small, else from value/block.h; wiped once the process uses encryption
// and freed when the value lets go of it) or
// linked: it belongs to someone else (a record buffer, another value) who
// keeps it alive while the value uses it, and the value never resizes or
// frees it; a value that must change a linked block copies it first.
//
// Layout of the data per storage type is that of value/field_types.h: character
// values are zero-terminated and the size counts the terminator; a BLOB's
// size is its data alone and two zero bytes always follow the data, so it
// reads as text of either width. A value is null when its flag is set or it
// has no block; a null value may keep a type and a stale size.
//
// Typed accessors read the value converted to the accessor's type and write
// a value of that type, converted into the value's own type: a value keeps
// its type when written, except that an unknown-typed value takes the
// accessor's type, a BLOB value becomes a value of the accessor's type, and
// an empty string makes it a null value of the string's type. Conversions go
// through value/conversion.h in the engine's locale (ValueFormatSettings).
// Failures raise EADLException and leave the value as it was, unless said
// otherwise below.
//
// Not thread-safe: one thread uses a value at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/value/block.h"
#include "engine/core/value/date_time.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/operations.h"
#include "rtl/time/date_time.h"
#include "rtl/stream/stream.h"
#include "rtl/base/variant.h"

namespace adl {

class TADLVariant {
public:
  explicit TADLVariant(TADLBaseFieldType dataType = bftUnknown);
  virtual ~TADLVariant();
  TADLVariant(const TADLVariant&) = delete;
  TADLVariant& operator=(const TADLVariant&) = delete;

  // The stream form: the type (1 byte), the null flag (1 byte, 255 for
  // null; nothing follows a null), the data size (32-bit) and the data (a
  // string's with its terminator, a BLOB's without the zero bytes behind it).
  // Short reads and writes raise 10183..10186 and 10179..10182; a size that
  // passes the stream's end fails before anything is allocated. A size that
  // does not fit the type raises 10185 "Invalid data size = %d": a
  // fixed-width value other than its type's width, a character value
  // without its terminator (or of odd size when wide). A failed load leaves
  // the value partly loaded.
  virtual void LoadFromStream(rtl::TStream& stream);
  virtual void SaveToStream(rtl::TStream& stream) const;

  // A 32-bit hash of the data for grouping, DISTINCT and UNION: a CRC-32 of
  // the data bytes (a string's up to its terminator), plus the bytes' sum
  // for data of at most 10 bytes; one constant for every null value. The
  // same bytes hash alike whatever the type.
  uint32_t GetBinaryHash() const;
  // The bytes that hash is taken over (a string's up to its terminator),
  // for a hash of another kind over the same bytes; empty for null.
  std::span<const uint8_t> HashedBytes() const;

  // The whole state of `source` (type, size, null flag, data). With
  // copyDataFlag the value gets its own copy of the data, else it links to
  // source's block. A value with a MaxStrLen (its own, or else source's)
  // keeps at most that many characters of a string, in a block of its own.
  // Raises 12442 without a source (the value is cleared already).
  virtual void Assign(const TADLVariant* source, bool copyDataFlag, bool assignName = false);

  // Lets go of the block: null, of `dataType`, size 0. MaxStrLen stays.
  void Clear(TADLBaseFieldType dataType);
  // Only sets the null flag; type, block and size stay.
  void SetNull(TADLBaseFieldType dataType);
  // 0 (or less) makes the value null as SetNull does; otherwise a block of
  // newSize bytes keeping the data up to that size (a linked block is copied
  // into an own one), not null.
  void SetDataSize(int32_t newSize);
  // Copies `size` bytes of `buffer` when copyDataFlag is set. Without it the
  // value takes `buffer` as its block: linked, or with notLinkedBuffer its
  // own (a block of value/block.h, which for a BLOB type must have two zero
  // bytes behind `size`).
  void SetData(void* buffer, int32_t size, TADLBaseFieldType dataType, bool copyDataFlag,
               bool notLinkedBuffer);
  // `buffer` becomes the block without a copy, keeping the linked flag (so it
  // is handed over after a Clear); nullptr or a size of 0 or less clears.
  void InternalSetBuffer(void* buffer, int32_t bufferSize);
  // False for a null value; else copies the data, at most maxSize bytes
  // unless maxSize is -1.
  bool CopyDataToAddress(void* buffer, int32_t maxSize) const;
  // Converts the value in place (a null value just takes the type); raises
  // 30051 / 30052 and leaves the value unchanged when it cannot.
  void Cast(TADLBaseFieldType newDataType);

  TADLBaseFieldType DataType() const { return FDataType; }
  // A null value takes the type; any other is cast, and one that cannot be
  // becomes null of the new type.
  void SetDataType(TADLBaseFieldType dataType);
  TADLAdvancedFieldType AdvDataType() const { return BaseFieldTypeToAdvancedFieldType(FDataType); }
  int32_t DataSize() const { return FDataSize; }
  bool IsNull() const { return FIsNull || FPData == nullptr; }
  void* PData() const { return FPData; }
  bool IsDataLinked() const { return FIsDataLinked; }
  bool IsBlob() const { return FIsBLOB; }
  int32_t MaxStrLen() const { return FMaxStrLen; }
  void SetMaxStrLen(int32_t maxStrLen) { FMaxStrLen = maxStrLen; }

  bool IsNumericDataType() const { return IsNumericFieldType(FDataType); }
  bool IsIntegerDataType() const { return IsIntegerFieldType(FDataType); }
  bool IsStringDataType() const { return IsStringFieldType(FDataType); }
  bool IsWideStringDataType() const { return IsWideStringFieldType(FDataType); }
  bool IsDateTimeDataType() const { return IsDateTimeFieldType(FDataType); }

  // Characters before the terminator; a BLOB's data size; -1 for a null
  // value or one that is not a string.
  int32_t StrLen() const;
  // A wide value whose every character has a place in the ANSI code page
  // becomes bftChar (bftWideClob: bftClob); others are left alone.
  void ConvertWideStringToAnsiStringIfNotUnicode();
  // SetAsWideString followed by ConvertWideStringToAnsiStringIfNotUnicode,
  // without the wide copy when the text goes narrow: a string literal's
  // value.
  void SetAsNarrowestText(std::u16string_view value);

  // Typed reads raise 30016 on a null value, except that the two string
  // reads give the empty string.
  int8_t AsShortint() const;
  int16_t AsSmallint() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  uint8_t AsByte() const;
  uint16_t AsWord() const;
  uint32_t AsCardinal() const;
  uint32_t AsLongWord() const { return AsCardinal(); }
  float AsSingle() const;
  double AsDouble() const;
  long double AsExtended() const;
  int32_t AsADLDate() const;
  int32_t AsADLTime() const;
  TADLDateTime AsADLDateTime() const;
  rtl::TDateTime AsTDate() const;
  rtl::TDateTime AsTTime() const;
  rtl::TDateTime AsTDateTime() const;
  bool AsBoolean() const;
  bool AsLogical() const { return AsBoolean(); }
  double AsCurrency() const;
  std::string AsString() const;
  std::u16string AsWideString() const;
  // By type: strings, integers of their width, floats and currency as
  // doubles, dates and times as date-time doubles, a date-time as a date,
  // Booleans, bytes as a byte array (Empty when null); other types give
  // Null when null and otherwise raise 30114.
  rtl::Variant AsVariant() const;

  void SetAsShortint(int8_t value);
  void SetAsSmallint(int16_t value);
  void SetAsInteger(int32_t value);
  void SetAsInt64(int64_t value);
  void SetAsByte(uint8_t value);
  void SetAsWord(uint16_t value);
  void SetAsCardinal(uint32_t value);
  void SetAsLongWord(uint32_t value) { SetAsCardinal(value); }
  void SetAsSingle(float value);
  void SetAsDouble(double value);
  void SetAsExtended(long double value);
  void SetAsADLDate(int32_t value);
  void SetAsADLTime(int32_t value);
  void SetAsADLDateTime(TADLDateTime value);
  void SetAsTDate(rtl::TDateTime value);
  void SetAsTTime(rtl::TDateTime value);
  void SetAsTDateTime(rtl::TDateTime value);
  void SetAsBoolean(bool value);  // stored as -1 / 0
  void SetAsLogical(bool value) { SetAsBoolean(value); }
  void SetAsCurrency(double value);
  void SetAsString(std::string_view value);
  void SetAsWideString(std::u16string_view value);
  // Null makes the value null; numbers, dates, Booleans and strings go
  // through the matching accessor; a byte array becomes a bftBytes value.
  // Empty and other kinds raise 30113.
  void SetAsVariant(const rtl::Variant& value);

  // --- Operators and functions of the expression language ------------------
  // Each works in place: the value is the left (or only) operand and
  // receives the result. Engine failures raise EADLException with their
  // codes; integer range and overflow, division by zero and floating-point
  // errors raise the runtime's own errors, as the platform's hardware would.
  // Operands cast in place stay cast when a later step fails.

  // Arithmetic (value/arithmetic.cpp). Add concatenates when either side is
  // a string (a NULL side reading as empty text), as UTF-16 when either is
  // wide; the text is stored in the value's own type. Otherwise NULL on
  // either side gives NULL, and the value is cast to the common type
  // (GetCompatibleBaseFieldType) and computed there, `value` read in that
  // type: 8- and 16-bit integers raise ERangeError when the result leaves
  // the type; 32- and 64-bit integers, dates and times wrap; a date-time
  // works on days and time of day apart, a missing part counting as 0 (1 in
  // Mul and Division) and the time kept within the day; floats compute in
  // their own precision; bftLogical ORs; other types raise 30124 to 30127.
  // Division raises 30128 for every failure of the runtime.
  void Add(const TADLVariant& value);
  void Sub(const TADLVariant& value);
  void Mul(const TADLVariant& value);
  void Division(const TADLVariant& value);
  // The running total of SUM and AVG: a NULL total takes a copy of `value`;
  // any other total is Add.
  void AddToTotal(const TADLVariant& value);
  // Unary minus in the value's own type: an unsigned value is stored as the
  // two's complement of its width; a time becomes the rest of the day;
  // bftLogical is negated. Non-numeric types raise 30123. NULL stays.
  void InvertValue();
  // Absolute value / -1, 0 or 1 in the value's own type; 11651 / 11652
  // for other types. NULL stays.
  void AbsData();
  void SignData();
  // Square in the value's own type; 12511 for other types. NULL stays.
  void SqrData();

  // Numeric functions (value/math_functions.cpp). Ceiling and Floor give
  // bftSignedInt32; a NULL or non-numeric value just becomes NULL.
  void CeilingData();
  void FloorData();
  // Remainder with the dividend's sign (bftSignedInt64) and power
  // (bftSignedInt64 for two integers, else bftExtended); both operands are
  // cast in place. NULL or non-numeric operands give NULL, except that a
  // NULL numeric `value` raises 30016.
  void ModData(TADLVariant& value);
  void PowerData(TADLVariant& value);
  // A bftExtended in [0, 1) without a bound, else a bftSignedInt32 in
  // [0, bound) (the bound cast in place; 30016 when NULL).
  void RandomData(TADLVariant* bound);
  // Without decimals: a bftSignedInt64, rounded half to even / truncated.
  // With decimals (0 to 9 when the value has a fraction): the bftVarchar
  // text "%.nf" of the rounded / truncated value in the engine's locale.
  void RoundData(const TADLVariant* decimals);
  void TruncateData(const TADLVariant* decimals);
  // The function of AsExtended in 80-bit precision, stored in the value's
  // own type (integers rounded half to even and range-checked). Types other
  // than numbers raise the function's code. NULL stays.
  void ExpData();
  void LogData(const TADLVariant* base);  // natural logarithm without a base
  void Log10Data();
  void CosData();
  void SinData();
  void AcosData();
  void AsinData();
  void AtanData();
  // The angle of the point (yCoord, value): despite its name, yCoord is
  // the x coordinate.
  void Atan2Data(const TADLVariant& yCoord);
  void CotData();
  void TanData();
  void SqrtData();
  void DegreesData();
  void RadiansData();
  void PiData();

  // Bitwise operations (value/bitwise.cpp) on integers in their width,
  // logical ones on bftLogical. A NULL `value` makes the value NULL.
  void AndData(const TADLVariant& value);
  void OrData(const TADLVariant& value);
  void XorData(const TADLVariant& value);
  void NotData();
  // Shift counts are taken modulo 32 (64 for bftSignedInt64); 8- and 16-bit
  // results are computed in 32 bits and must fit the type (ERangeError).
  void ShlData(const TADLVariant& value);
  void ShrData(const TADLVariant& value);
  // Upper-case hexadecimal text of an integer or of a string's bytes, as
  // bftWideChar; other types become a NULL bftChar.
  void HexData(TADLHexStringFormat format);

  // Date arithmetic (value/date_math.cpp), in closed form whatever the
  // count. DateAdd moves the value by `number` units and keeps its type
  // (year, quarter and month clamp the day to the month's end); DateDiff
  // makes the value a bftSignedInt32 counting the unit boundaries from
  // startDate to endDate (negative when endDate is earlier). Operands that
  // are no date or time are cast to bftDateTime in place. Any failure (a
  // NULL date, a date beyond the calendar, a count beyond 32 bits) makes the
  // value a NULL bftUnknown; nothing is raised.
  void DateAdd(TADLDatePart datePart, int32_t number);
  void DateDiff(TADLDatePart datePart, TADLVariant& startDate, TADLVariant& endDate);

  // Comparison (value/compare.cpp) of the value with `value` in their
  // common type; strings by the runtime's pinned collation, over the first
  // StrLen(value) characters with partialKey. With trueFalseNullLogic a
  // NULL side gives cmprLeftNull / cmprRightNull / cmprBothNull; without,
  // NULL sorts first and equals NULL. Raises 30044 for incompatible types
  // and 30047 for types without an order (binary data).
  TADLCompareResult Compare(const TADLVariant& value, bool trueFalseNullLogic,
                            bool caseInsensitive, bool partialKey) const;
  // The value is a BLOB, compared as text with the string value `str`;
  // with reverseResult `str` is the left operand.
  TADLCompareResult CompareMemoAndAnsiString(bool reverseResult, const TADLVariant& str,
                                             bool trueFalseNullLogic, bool caseInsensitive,
                                             bool partialKey) const;

private:
  // Own blocks of up to InlineBlockSize bytes, every fixed-width value among
  // them, live inside the value, so that values computed per row never
  // touch the heap.
  static constexpr int32_t InlineBlockSize = 16;

  void FreeOwnBlock();
  void TakeBlock(void* block, int32_t size, TADLBaseFieldType dataType);
  // Takes `text` as bftChar when it is not empty and the ANSI code page
  // holds every character; false, the value unchanged, otherwise.
  bool TakeNarrowText(std::u16string_view text);
  // A new own block, zero-filled: the inline one when it fits and is free.
  void* NewOwnBlock(int64_t blockSize);
  // A new own block holding `bytes` bytes of `source`.
  void* CopyBlock(const void* source, int32_t bytes, int64_t blockSize);
  // Makes the `size` bytes at `value`, of the fixed-width `dataType`, the
  // value's data; `value` must not lie in the value's own block.
  void TakeFixedValue(const void* value, int32_t size, TADLBaseFieldType dataType);
  bool HasInlineBlock() const { return FPData == FInlineBlock.data(); }
  void CheckNotNull() const;
  // Add of text operands: the texts joined, wide when either is.
  void AppendText(const TADLVariant& value);
  // The value's data as `type`: directly when it already is, else through a
  // converted copy; `read` receives the block and its size.
  template <typename Read>
  auto InternalGetValue(TADLBaseFieldType type, Read read) const;
  // The bytes of a fixed-width `type`, for the scalar reads.
  FixedValueBytes FixedBytes(TADLBaseFieldType type) const;
  // Source: the bytes of a fixed-width `type`, or a text of a string type.
  template <typename Source>
  void InternalSetValue(TADLBaseFieldType type, Source source);
  // The bytes of a fixed-width `type`: written over the value's own block
  // where it holds that type already, as results computed per row are.
  void SetFixedValue(TADLBaseFieldType type, const void* source) {
    if (type == FDataType && FPData != nullptr && !FIsDataLinked &&
        FDataSize == FixedValueSize(type)) {
      std::memcpy(FPData, source, static_cast<std::size_t>(FixedValueSize(type)));
      FIsNull = false;
      return;
    }
    InternalSetValue<const void*>(type, source);
  }

  TADLBaseFieldType FDataType = bftUnknown;
  bool FIsNull = true;
  int32_t FDataSize = 0;
  void* FPData = nullptr;
  bool FIsDataLinked = false;
  int32_t FMaxStrLen = 0;
  bool FIsBLOB = false;
  alignas(8) std::array<uint8_t, InlineBlockSize> FInlineBlock{};
};

}  // namespace adl
