// LIKE pattern matching for 8-bit and UTF-16 text.
//
// "%" matches any run of characters and "_" exactly one; an escape
// character, when given, makes the character after it match itself. A "%" that is not the last pattern character must leave at
// least one character for the rest of the pattern, so "a" matches "a%" but
// not "a%%". Case-insensitive matching compares single characters with the
// collation that ignores case; the wide form compares whole code units.
// Time is proportional to the product of the two lengths, whatever the
// pattern. Pure and thread-safe.
#pragma once

#include <optional>
#include <string_view>

namespace adl {

bool MatchLikePattern(std::string_view str, std::string_view pattern, bool caseInsensitive,
                      std::optional<char> escape = std::nullopt);
bool MatchLikePatternW(std::u16string_view str, std::u16string_view pattern, bool caseInsensitive,
                       std::optional<char16_t> escape = std::nullopt);

}  // namespace adl
