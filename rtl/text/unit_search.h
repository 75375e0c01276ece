// Searching wide text for one code unit four units a test: statements are
// searched whole before they are parsed, and most hold no such unit.
#pragma once

#include <cstddef>
#include <string_view>

namespace rtl {

// The place of the first `unit` in `text`, else npos.
std::size_t FindUnit(std::u16string_view text, char16_t unit);

}  // namespace rtl
