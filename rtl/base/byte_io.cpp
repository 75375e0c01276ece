#include "rtl/base/byte_io.h"

#include <cstring>

namespace rtl {

long double TByteReader::ReadExtended() {
  Require(kExtendedSize);
  long double value = rtl::ReadExtended(FBytes, FPosition);
  FPosition += kExtendedSize;
  return value;
}

void TByteReader::ReadBytes(std::span<uint8_t> dest) {
  std::span<const uint8_t> bytes = ReadSpan(dest.size());
  if (!bytes.empty()) std::memcpy(dest.data(), bytes.data(), bytes.size());
}

std::u16string TByteReader::ReadUTF16(std::size_t units) {
  if (units > Remaining() / 2) RaiseOverrun(units > SIZE_MAX / 2 ? SIZE_MAX : 2 * units);
  std::u16string text(units, u'\0');
  for (char16_t& c : text) c = static_cast<char16_t>(Read<uint16_t>());
  return text;
}

void TByteReader::RaiseOverrun(std::size_t) const { RaiseRangeError(); }

void TByteWriter::WriteExtended(long double value) {
  Require(kExtendedSize);
  rtl::WriteExtended(FBytes, FPosition, value);
  FPosition += kExtendedSize;
}

void TByteWriter::WriteUTF16(std::u16string_view text) {
  if (text.size() > Remaining() / 2) RaiseOverrun(text.size() > SIZE_MAX / 2 ? SIZE_MAX : 2 * text.size());
  for (char16_t c : text) Write<uint16_t>(c);
}

void TByteWriter::RaiseOverrun(std::size_t) const { RaiseRangeError(); }

}  // namespace rtl
