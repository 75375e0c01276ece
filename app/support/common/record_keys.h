// Record keys: the text key of every application table, a two-letter table
// prefix ("CA", "KL", "DO", "SU", "SE", "OP", "NT"), "_" and up to 15
// digits of the local date and time as a day count (days since 1899-12-30
// with the elapsed fraction of the day, 15 significant digits, trailing
// zeros and the decimal separator dropped): KL_435935732653125 for
// 2019-05-08 13:45:30.123. A key means nothing beyond being unique and is
// never parsed.
//
// Keys of one generator strictly increase: when the clock has not moved on
// since the last key, the next one waits for the next millisecond; when the
// clock went back (the change from summer time, a corrected clock), keys go
// on one millisecond after the last instead of waiting for the clock to
// catch up.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace app::support {

class TRecordKeys {
public:
  // The new key; the prefix's first three characters go in front of "_".
  std::u16string NewKey(std::u16string_view prefix);

private:
  // Milliseconds since 1899-12-30 of the last key.
  int64_t FLast = std::numeric_limits<int64_t>::min();
};

// A key from the program's one generator. A failure is reported in an
// error box and gives the empty key.
std::u16string cf_GetNewKey(const std::u16string& prefix);

}  // namespace app::support
