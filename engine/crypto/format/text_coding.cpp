// Shared alphabets and coding steps: see format/text_coding.h.
#include "engine/crypto/format/text_coding.h"

namespace adl::textcoding {

static_assert(KHexTable.size() == 48 && KHexLowerTable.size() == 48);
static_assert(KMime64Table.size() == 85);
static_assert(KUUTable.size() == 68 && KXXTable.size() == 74);

int TablePosition(std::string_view table, int count, char c) {
  const auto pos = table.substr(0, static_cast<std::size_t>(count)).find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

bool AllInTable(const char* text, int32_t size, std::string_view table) {
  for (int32_t i = 0; i < size; ++i) {
    if (table.find(text[i]) == std::string_view::npos) return false;
  }
  return true;
}

rtl::AnsiString HexEncode(const uint8_t* data, int32_t size, std::string_view table) {
  rtl::AnsiString out;
  if (size <= 0) return out;
  out.reserve(static_cast<std::size_t>(size) * 2);
  for (int32_t i = 0; i < size; ++i) {
    out.push_back(table[data[i] >> 4]);
    out.push_back(table[data[i] & 0x0F]);
  }
  return out;
}

rtl::AnsiString Base64Encode(const uint8_t* data, int32_t size) {
  rtl::AnsiString out;
  if (size <= 0) return out;
  out.reserve((static_cast<std::size_t>(size) + 2) / 3 * 4);
  for (int32_t i = 0; i < size; i += 3) {
    const int32_t n = size - i < 3 ? size - i : 3;
    uint32_t group = uint32_t{data[i]} << 16;
    if (n > 1) group |= uint32_t{data[i + 1]} << 8;
    if (n > 2) group |= data[i + 2];
    for (int k = 0; k < 4; ++k) {
      out.push_back(k <= n ? KMime64Table[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
  }
  return out;
}

}  // namespace adl::textcoding
