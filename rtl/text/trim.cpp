/*
 * Narrows a range from both ends, then copies it once; all-blank text gives an empty string.
 */
#include "rtl/text/trim.h"

namespace rtl {

std::u16string Trim(std::u16string_view s) {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && s[first] <= u' ') ++first;
  while (last > first && s[last - 1] <= u' ') --last;
  return std::u16string(s.substr(first, last - first));
}

}  // namespace rtl
