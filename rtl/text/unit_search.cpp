#include "rtl/text/unit_search.h"

#include <cstdint>
#include <cstring>

namespace rtl {

std::size_t FindUnit(std::u16string_view text, char16_t unit) {
  constexpr uint64_t Ones = 0x0001000100010001ull;
  constexpr uint64_t Highs = 0x8000800080008000ull;
  const uint64_t target = Ones * unit;
  std::size_t at = 0;
  for (; at + 4 <= text.size(); at += 4) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    // A unit equal to the target XORs to zero, and subtracting one borrows
    // into the top bit of every zero unit: exact for "any", the units of a
    // flagged word are then read one by one.
    const uint64_t x = word ^ target;
    if (((x - Ones) & ~x & Highs) != 0) break;
  }
  for (; at < text.size(); ++at)
    if (text[at] == unit) return at;
  return std::u16string_view::npos;
}

}  // namespace rtl
