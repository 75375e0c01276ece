#include "rtl/base/byte_io.h"

#include <bit>
#include <cstring>

namespace rtl {

template <typename Byte>
void TByteSpanCursor<Byte>::RaiseOverrun(std::size_t) const {
  RaiseRangeError();
}

template class TByteSpanCursor<const uint8_t>;
template class TByteSpanCursor<uint8_t>;

long double TByteReader::ReadExtended() {
  return rtl::ReadExtended(ReadSpan(kExtendedSize), 0);
}

void TByteReader::ReadBytes(std::span<uint8_t> dest) {
  std::span<const uint8_t> bytes = ReadSpan(dest.size());
  if (!bytes.empty()) std::memcpy(dest.data(), bytes.data(), bytes.size());
}

std::u16string TByteReader::ReadUTF16(std::size_t units) {
  if (units > Remaining() / 2) RaiseOverrun(units > SIZE_MAX / 2 ? SIZE_MAX : 2 * units);
  std::u16string text(units, u'\0');
  if constexpr (std::endian::native == std::endian::little) {
    // The stored form is the host's: the units are copied whole.
    ReadBytes({reinterpret_cast<uint8_t*>(text.data()), 2 * units});
  } else {
    for (char16_t& c : text) c = static_cast<char16_t>(Read<uint16_t>());
  }
  return text;
}

void TByteWriter::WriteExtended(long double value) {
  rtl::WriteExtended(Take(kExtendedSize), 0, value);
}

void TByteWriter::WriteUTF16(std::u16string_view text) {
  if (text.size() > Remaining() / 2) RaiseOverrun(text.size() > SIZE_MAX / 2 ? SIZE_MAX : 2 * text.size());
  if constexpr (std::endian::native == std::endian::little) {
    const std::span<uint8_t> bytes = Take(2 * text.size());
    if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  } else {
    for (char16_t c : text) Write<uint16_t>(c);
  }
}

}  // namespace rtl
