// TSQLTimeStamp: the timestamp form a ftTimeStamp field exchanges: 16 bytes,
// Year (signed 16-bit) at 0, Month, Day, Hour, Minute, Second (unsigned
// 16-bit) at 2, 4, 6, 8, 10, Fractions (milliseconds, unsigned 32-bit) at 12,
// each little-endian.
#pragma once

#include <cstdint>

#include "rtl/time/date_time.h"

namespace rtl {

struct TSQLTimeStamp {
  int16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;

  friend bool operator==(const TSQLTimeStamp&, const TSQLTimeStamp&) = default;
};

constexpr int SQLTimeStampSize = 16;

void WriteSQLTimeStamp(uint8_t* buffer, const TSQLTimeStamp& value);
TSQLTimeStamp ReadSQLTimeStamp(const uint8_t* buffer);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
// Raises EConvertError for a timestamp that names no valid date or time.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value);

}  // namespace rtl
