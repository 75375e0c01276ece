// Values written into the SQL text of the application's statements. The
// program builds its statements from these pieces only: every text the user
// typed or a file or the database gave goes through QuotedStr, so it can
// never end the literal it stands in; the unquoted pieces are Booleans and
// integers the program computed.
//
// Dates and date-times are written as quoted text in the engine's format
// settings (the program's language), the form the engine reads back for a
// date column under the same settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/time/date_time.h"

namespace app {

// The value between single quotes, each single quote inside doubled; the
// empty value gives ''.
std::u16string QuotedStr(std::u16string_view value);
// A LIKE pattern that matches `text` literally ("%" and "_" typed by the
// user stand for themselves), with "%" before and after it as asked: the
// quoted pattern followed by its " ESCAPE " clause.
std::u16string LikePattern(std::u16string_view text, bool anyBefore, bool anyAfter);
// The bare words True and False.
std::u16string SqlBool(bool value);
std::u16string SqlInt(int64_t value);
// The quoted short date, and the quoted date with its time (the time is left
// out at midnight, as the date-time text does).
std::u16string SqlDate(rtl::TDateTime value);
std::u16string SqlDateTime(rtl::TDateTime value);

}  // namespace app
