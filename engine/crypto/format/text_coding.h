// The alphabets and steps that the format classes (format/format.h) and the
// string formats (format/string_format.h) share beyond the core's
// hexadecimal and Base64 codec (engine/core/text/binary_text.h, whose
// tables and table lookup they use as well). Internal to the crypto library.
//
// Each table starts with its digits; the characters after them are accepted
// by the validity checks as separators (the lower-case hexadecimal table also
// carries the prefix markers X and $ right after its 16 digits).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/text/binary_text.h"

namespace adl::textcoding {

inline constexpr std::string_view KHexLowerTable =
    "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
inline constexpr std::string_view KUUTable =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
inline constexpr std::string_view KXXTable =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";

// True when every character of the text occurs anywhere in `table`.
bool AllInTable(const char* text, int32_t size, std::string_view table);

}  // namespace adl::textcoding
