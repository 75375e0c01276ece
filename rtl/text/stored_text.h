// TStoredText: text where it lies in a record or value block, in either
// width, read in place: Length characters of the ANSI code page (Wide
// false) or Length UTF-16 code units in little-endian order (Wide true).
// Blocks carry no alignment, so the units are read byte-wise, never
// through a char16_t pointer.
#pragma once

#include <cstddef>

namespace rtl {

struct TStoredText {
  const void* Data = nullptr;
  std::size_t Length = 0;
  bool Wide = false;
};

// Writes the text's Length UTF-16 code units to `out`.
void CopyStoredText(const TStoredText& text, char16_t* out);

}  // namespace rtl
