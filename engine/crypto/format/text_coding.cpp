// Shared alphabets and coding steps: see format/text_coding.h.
#include "engine/crypto/format/text_coding.h"

namespace adl::textcoding {

// Compile-time checks hold the lower-case hexadecimal table to the length and marker positions of
// KHexTable; AllInTable then tests a text against any such table, passing an empty text.
static_assert(KHexLowerTable.size() == KHexTable.size());
static_assert(KHexLowerTable.substr(KHexMarkerFirst, 2) == KHexTable.substr(KHexMarkerFirst, 2));
static_assert(KUUTable.size() == 68 && KXXTable.size() == 74);

bool AllInTable(const char* text, int32_t size, std::string_view table) {
  for (int32_t i = 0; i < size; ++i) {
    if (table.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace adl::textcoding
