/*
 * Moves one field value between the bytes a record holds and the bytes a framework field's buffer
 * holds. MakeFieldAccess picks a conversion from the types and sizes of the two sides, and that
 * choice then indexes two parallel tables, Readers for record to field and Writers for field to
 * record form. Reading goes through the cursor, which also reports NULL; writing does not touch
 * the cursor but fills a scratch area supplied by the caller. No state is kept between calls, so
 * the TADLFieldAccess passed in must describe the same column and field as the buffers.
 */
#include "engine/dataset/dataset/field_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/cursor/cursor.h"
#include "engine/core/value/block.h"
#include "engine/core/value/integer_bytes.h"
#include "engine/core/value/date_time.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "rtl/db/field/sql_time_stamp.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"

namespace adl {
namespace {

using Conversion = TADLFieldConversion;

// Only these types may take the IntegerWidth conversion, which treats the field's buffer as a bare
// little-endian integer of FieldDataSize bytes.
bool IsIntegerFrameworkType(rtl::TFieldType type) {
  switch (type) {
    case rtl::ftShortint:
    case rtl::ftByte:
    case rtl::ftSmallint:
    case rtl::ftWord:
    case rtl::ftInteger:
    case rtl::ftAutoInc:
    case rtl::ftLongWord:
    case rtl::ftLargeint: return true;
    default: return false;
  }
}

using Reader = bool (*)(const TADLCursor&, int32_t, const uint8_t*, void*, const TADLFieldAccess&);

// Reads the engine form into a small local first.
template <typename Convert>
bool ReadFixed(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* record, void* buffer, Convert convert) {
  // The two forms can differ in width, a date being 4 bytes in the record and an 8-byte Double in
  // the field, so the cursor must not write into the field's buffer directly. On NULL the function
  // returns before convert runs and leaves that buffer untouched.
  FixedValueBytes engine{};
  if (!cursor.GetFieldData(fieldNo, engine.data(), record)) return false;
  convert(engine.data(), static_cast<uint8_t*>(buffer));
  return true;
}

bool ReadStraight(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* record, void* buffer,
                  const TADLFieldAccess&) {
  // The cursor writes the engine's bytes directly into the field's buffer, which must therefore
  // have room for them.
  return cursor.GetFieldData(fieldNo, buffer, record);
}

bool ReadSingle(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    // Widening is exact, so a stored single 0.1 shows up as about 0.10000000149. WriteSingle's 15
    // digits are more than the 9 a single needs, so the value returns to the same single.
    rtl::PutLE<double>(f, static_cast<double>(rtl::GetLE<float>(e)));
  });
}

bool ReadExtended(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    // A Double keeps 53 bits of significand, so a more precise extended value is rounded here and
    // does not survive being read and written back.
    rtl::PutLE<double>(f, static_cast<double>(LoadExtended(e)));
  });
}

bool ReadDate(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    rtl::PutLE<double>(f, ADLDateToDateTime(rtl::GetLE<int32_t>(e)));
  });
}

bool ReadTime(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    rtl::PutLE<double>(f, ADLTimeToDateTime(rtl::GetLE<int32_t>(e)));
  });
}

bool ReadDateTime(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    rtl::PutLE<double>(f, ADLDateTimeToDateTime(LoadADLDateTime(e)));
  });
}

bool ReadTimeStamp(const TADLCursor& c, int32_t n, const uint8_t* r, void* b, const TADLFieldAccess&) {
  return ReadFixed(c, n, r, b, [](const uint8_t* e, uint8_t* f) {
    // The value passes through a Double date-time in both directions, here and in WriteTimeStamp,
    // so it is no finer than that form can carry.
    rtl::WriteSQLTimeStamp(f, rtl::DateTimeToSQLTimeStamp(ADLDateTimeToDateTime(LoadADLDateTime(e))));
  });
}

// The framework's buffer: a 2-byte length, then the bytes. The engine keeps
// no length, so the value is the whole column.
bool ReadVarBytes(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* record, void* buffer,
                  const TADLFieldAccess& access) {
  // The value goes in at offset 2 and the length is filled in only after the read succeeds. The
  // buffer needs EngineSize + 2 bytes. Three bytes written to a 10-byte column come back with
  // length 10, the last seven being the zeros WriteVarBytes added.
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (!cursor.GetFieldData(fieldNo, bytes + 2, record)) return false;
  rtl::PutLE<uint16_t>(bytes, static_cast<uint16_t>(access.EngineSize));
  return true;
}

bool ReadIntegerWidth(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* record, void* buffer,
                      const TADLFieldAccess& access) {
  FixedValueBytes engine{};
  if (!cursor.GetFieldData(fieldNo, engine.data(), record)) return false;
  // The engine's base type decides width and sign, so a one-byte FF is -1 in a signed column and
  // 255 in an unsigned one.
  const int64_t value = LoadInteger(AdvancedFieldTypeToBaseFieldType(access.EngineType), engine.data());
  // The field's own width holds every value of the narrower column; a wider
  // column's value that the field cannot hold is cut as the field's type.
  const auto size = static_cast<std::size_t>(access.FieldDataSize);
  // Low byte first, for up to 8 bytes. A value of -2 in a 4-byte field becomes FE FF FF FF, and
  // 300 (hex 12C) in a 1-byte field leaves 2C.
  for (std::size_t i = 0; i < size; ++i)
    static_cast<uint8_t*>(buffer)[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  return true;
}

// Indexed by the numeric value of TADLFieldConversion, so the entries here and in Writers must
// follow the order of that enum. A new enumerator needs an entry in both tables.
constexpr std::array<Reader, 9> Readers = {ReadStraight, ReadSingle,    ReadExtended, ReadDate,        ReadTime,
                                           ReadDateTime, ReadTimeStamp, ReadVarBytes, ReadIntegerWidth};

using Writer = void (*)(const uint8_t* field, uint8_t* engine, const TADLFieldAccess&, const rtl::FormatSettings&);

// ToEngineForm returns the field's own buffer for Straight before it consults the table; this
// entry keeps the later ones at their enum positions.
void WriteStraight(const uint8_t*, uint8_t*, const TADLFieldAccess&, const rtl::FormatSettings&) {}

// Through the decimal text of 15 digits, so that 0.1 becomes the single
// nearest to 0.1, not the single nearest to the double.
void WriteSingle(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings& settings) {
  // The same settings format and parse the text, so the decimal separator agrees whatever it is
  // set to.
  const long double value = rtl::StrToFloat(rtl::FloatToStr(rtl::GetLE<double>(f), settings), settings);
  rtl::PutLE<float>(e, static_cast<float>(value));
}

void WriteExtended(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings&) {
  StoreExtended(e, static_cast<long double>(rtl::GetLE<double>(f)));
}

void WriteDate(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings&) {
  // Only the first four bytes of the scratch are set; those after them keep what they held before.
  rtl::PutLE<int32_t>(e, DateTimeToADLDate(rtl::GetLE<double>(f)));
}

void WriteTime(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings&) {
  rtl::PutLE<int32_t>(e, DateTimeToADLTime(rtl::GetLE<double>(f)));
}

void WriteDateTime(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings&) {
  StoreADLDateTime(e, DateTimeToADLDateTime(rtl::GetLE<double>(f)));
}

void WriteTimeStamp(const uint8_t* f, uint8_t* e, const TADLFieldAccess&, const rtl::FormatSettings&) {
  StoreADLDateTime(e, DateTimeToADLDateTime(rtl::SQLTimeStampToDateTime(rtl::ReadSQLTimeStamp(f))));
}

// Strips the length; the column's bytes past the value are zero.
void WriteVarBytes(const uint8_t* f, uint8_t* e, const TADLFieldAccess& access, const rtl::FormatSettings&) {
  // Limiting the length to the column keeps the copy inside it and the fill count from going
  // negative. For a 10-byte column, length 3 copies 3 and clears 7, while length 12 copies 10,
  // clears none and drops the rest without an error.
  const int32_t length = std::min<int32_t>(rtl::GetLE<uint16_t>(f), access.EngineSize);
  std::memcpy(e, f + 2, static_cast<std::size_t>(length));
  std::memset(e + length, 0, static_cast<std::size_t>(access.EngineSize - length));
}

void WriteIntegerWidth(const uint8_t* f, uint8_t* e, const TADLFieldAccess& access, const rtl::FormatSettings&) {
  // The field's width alone selects the form to load; a size other than 1, 2 or 4 is read as 8
  // bytes.
  const TADLBaseFieldType fieldForm = access.FieldDataSize == 1   ? bftSignedInt8
                                      : access.FieldDataSize == 2 ? bftSignedInt16
                                      : access.FieldDataSize == 4 ? bftSignedInt32
                                                                  : bftSignedInt64;
  const TADLBaseFieldType engineType = AdvancedFieldTypeToBaseFieldType(access.EngineType);
  // The column's sign and size set the range StoreInteger accepts: a signed one-byte column takes
  // 127, but 200 raises ERangeError.
  const bool isSigned = engineType == bftSignedInt8 || engineType == bftSignedInt16 || engineType == bftSignedInt32 ||
                        engineType == bftSignedInt64;
  StoreInteger(LoadInteger(fieldForm, f), isSigned, access.EngineSize, e);
}

constexpr std::array<Writer, 9> Writers = {WriteStraight, WriteSingle,    WriteExtended, WriteDate,        WriteTime,
                                           WriteDateTime, WriteTimeStamp, WriteVarBytes, WriteIntegerWidth};

}  // namespace

int32_t TextUnitSize(rtl::TFieldType type) {
  switch (type) {
    case rtl::ftString:
    case rtl::ftFixedChar:
    // A GUID field holds one-byte text, in line with MapFrameworkField, which gives it a CHAR
    // column.
    case rtl::ftGuid: return 1;
    case rtl::ftWideString:
    case rtl::ftFixedWideChar: return 2;
    default: return 0;
  }
}

// The engine type is tried first, because its special stored forms need converting whatever the
// field is, and the early returns keep the second switch from overriding that choice. The field
// type decides next, and integer widths are compared last.
TADLFieldAccess MakeFieldAccess(TADLAdvancedFieldType engineType, int32_t engineSize, rtl::TFieldType fieldType,
                                int32_t fieldDataSize) {
  TADLFieldAccess access{Conversion::Straight, engineType, engineSize, fieldDataSize};
  if (IsCharacterFieldType(engineType)) {
    const int32_t unit = IsWideStringAdvancedFieldType(engineType) ? 2 : 1;
    // A two-byte text column behind a one-byte ftString field leaves TextUnit at 0, since the
    // field could not read those units in place.
    if (unit == TextUnitSize(fieldType)) access.TextUnit = unit;
  }
  switch (engineType) {
    case aftSingle: access.Conversion = Conversion::Single; return access;
    case aftExtended: access.Conversion = Conversion::Extended; return access;
    case aftVarBytes: access.Conversion = Conversion::VarBytes; return access;
    case aftTimeStamp:
      // Any field type other than ftTimeStamp on such a column exchanges the value as a Double.
      access.Conversion = fieldType == rtl::ftTimeStamp ? Conversion::TimeStamp : Conversion::DateTime;
      return access;
    default: break;
  }
  switch (fieldType) {
    case rtl::ftDate: access.Conversion = Conversion::Date; break;
    case rtl::ftTime: access.Conversion = Conversion::Time; break;
    case rtl::ftDateTime: access.Conversion = Conversion::DateTime; break;
    default:
      // A 2-byte column behind a 4-byte ftAutoInc field is converted; a 4-byte column behind it
      // stays Straight, as the sizes agree.
      if (IsIntegerFrameworkType(fieldType) && IsIntegerFieldType(AdvancedFieldTypeToBaseFieldType(engineType)) &&
          engineSize != fieldDataSize)
        access.Conversion = Conversion::IntegerWidth;
      break;
  }
  return access;
}

bool ReadFieldValue(const TADLCursor& cursor, int32_t fieldNo, const uint8_t* recordBuffer, void* buffer,
                    const TADLFieldAccess& access) {
  // The NULL query must bypass the table, because the converters write through buffer and
  // ReadVarBytes would pass on nullptr + 2, which no longer looks like nullptr.
  if (buffer == nullptr) return cursor.GetFieldData(fieldNo, nullptr, recordBuffer);
  return Readers[static_cast<std::size_t>(access.Conversion)](cursor, fieldNo, recordBuffer, buffer, access);
}

const void* ToEngineForm(const void* buffer, std::span<uint8_t> scratch, const TADLFieldAccess& access,
                         const rtl::FormatSettings& settings) {
  // A null buffer comes back as null. For Straight the result is the caller's own buffer, so it
  // lives no longer than that buffer does.
  if (buffer == nullptr || access.Conversion == Conversion::Straight) return buffer;
  // The writers do not check the scratch size themselves.
  ADL_ASSERT(scratch.size() >= static_cast<std::size_t>(ScratchSize(access)));
  Writers[static_cast<std::size_t>(access.Conversion)](static_cast<const uint8_t*>(buffer), scratch.data(), access,
                                                       settings);
  return scratch.data();
}

// Variable bytes can need more than any fixed value, while the fixed writers may fill more than a
// small column's EngineSize, so the larger of the two covers both.
int32_t ScratchSize(const TADLFieldAccess& access) { return std::max(access.EngineSize, MaxFixedValueSize); }

}  // namespace adl
