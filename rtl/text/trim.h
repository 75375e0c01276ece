// Trimming as the platform does it: blanks and control characters (every
// code unit up to U+0020) go from both ends.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

std::u16string Trim(std::u16string_view s);

}  // namespace rtl
