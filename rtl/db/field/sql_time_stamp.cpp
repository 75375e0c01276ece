#include "rtl/db/field/sql_time_stamp.h"

#include <span>

#include "rtl/base/little_endian.h"

namespace rtl {

void WriteSQLTimeStamp(uint8_t* buffer, const TSQLTimeStamp& value) {
  std::span<uint8_t> out(buffer, SQLTimeStampSize);
  WriteLE<int16_t>(out, 0, value.Year);
  WriteLE<uint16_t>(out, 2, value.Month);
  WriteLE<uint16_t>(out, 4, value.Day);
  WriteLE<uint16_t>(out, 6, value.Hour);
  WriteLE<uint16_t>(out, 8, value.Minute);
  WriteLE<uint16_t>(out, 10, value.Second);
  WriteLE<uint32_t>(out, 12, value.Fractions);
}

TSQLTimeStamp ReadSQLTimeStamp(const uint8_t* buffer) {
  std::span<const uint8_t> in(buffer, SQLTimeStampSize);
  TSQLTimeStamp value;
  value.Year = ReadLE<int16_t>(in, 0);
  value.Month = ReadLE<uint16_t>(in, 2);
  value.Day = ReadLE<uint16_t>(in, 4);
  value.Hour = ReadLE<uint16_t>(in, 6);
  value.Minute = ReadLE<uint16_t>(in, 8);
  value.Second = ReadLE<uint16_t>(in, 10);
  value.Fractions = ReadLE<uint32_t>(in, 12);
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
  stamp.Fractions = msec;
  return stamp;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value) {
  // The zero timestamp is the empty date.
  if (value == TSQLTimeStamp{}) return 0;
  TDateTime date = EncodeDate(static_cast<uint16_t>(value.Year), value.Month, value.Day);
  TDateTime time = EncodeTime(value.Hour, value.Minute, value.Second, static_cast<uint16_t>(value.Fractions));
  return ComposeDateTime(date, time);
}

}  // namespace rtl
