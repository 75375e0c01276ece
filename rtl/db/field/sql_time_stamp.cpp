/*
 * Converts a timestamp between its struct, its packed record bytes and TDateTime. WriteFields
 * fixes the byte layout and ReadSQLTimeStamp mirrors it, so both must change together. Buffers
 * passed in must hold SQLTimeStampSize bytes.
 */
#include "rtl/db/field/sql_time_stamp.h"

#include <span>

#include "rtl/base/byte_io.h"

namespace rtl {
namespace {

// Six 2-byte values and one 4-byte value, 16 bytes in all, whatever padding the struct has.
constexpr void WriteFields(TByteWriter& writer, const TSQLTimeStamp& value) {
  writer.Write<int16_t>(value.Year);
  writer.Write<uint16_t>(value.Month);
  writer.Write<uint16_t>(value.Day);
  writer.Write<uint16_t>(value.Hour);
  writer.Write<uint16_t>(value.Minute);
  writer.Write<uint16_t>(value.Second);
  writer.Write<uint32_t>(value.Fractions);
}

// Runs WriteFields at compile time, so a layout change that no longer matches the size constant
// stops the build.
static_assert(StoredSizeOf<32>([](TByteWriter& w) { WriteFields(w, {}); }) == std::size_t{SQLTimeStampSize});

}  // namespace

void WriteSQLTimeStamp(uint8_t* buffer, const TSQLTimeStamp& value) {
  TByteWriter writer({buffer, SQLTimeStampSize});
  WriteFields(writer, value);
}

TSQLTimeStamp ReadSQLTimeStamp(const uint8_t* buffer) {
  TByteReader reader({buffer, SQLTimeStampSize});
  TSQLTimeStamp value;
  value.Year = reader.Read<int16_t>();
  value.Month = reader.Read<uint16_t>();
  value.Day = reader.Read<uint16_t>();
  value.Hour = reader.Read<uint16_t>();
  value.Minute = reader.Read<uint16_t>();
  value.Second = reader.Read<uint16_t>();
  value.Fractions = reader.Read<uint32_t>();
  return value;
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) {
  uint16_t year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  TSQLTimeStamp stamp;
  stamp.Year = static_cast<int16_t>(year);
  stamp.Month = month;
  stamp.Day = day;
  stamp.Hour = hour;
  stamp.Minute = minute;
  stamp.Second = second;
  // Fractions counts milliseconds here: half a second is 500. SQLTimeStampToDateTime reads it in
  // the same unit.
  stamp.Fractions = msec;
  return stamp;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value) {
  // The zero timestamp is the empty date.
  if (value == TSQLTimeStamp{}) return 0;
  // The zero case had to leave earlier, as month 0 and day 0 form no calendar date.
  TDateTime date = EncodeDate(static_cast<uint16_t>(value.Year), value.Month, value.Day);
  TDateTime time = EncodeTime(value.Hour, value.Minute, value.Second, static_cast<uint16_t>(value.Fractions));
  return ComposeDateTime(date, time);
}

}  // namespace rtl
