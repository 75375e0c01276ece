/*
 * Converts the page header between its struct and its stored bytes, and makes and recognises the
 * signature. WriteFields fixes the stored order, and ReadDiskPageHeader must read the same fields
 * in that order with the same widths.
 */
#include "engine/table/page/page_header.h"

#include <algorithm>

#include "rtl/base/byte_io.h"

namespace adl {
namespace {

// The order and widths give the offsets: 4 + 4 + 4 + 4 + 2 + 1 + 1 + 1 = 21 bytes. It is constexpr
// so that the assertion below can run it while compiling.
constexpr void WriteFields(rtl::TByteWriter& writer, const TADLDiskPageHeader& header) {
  writer.WriteBytes(header.Signature);
  writer.Write<int32_t>(header.NextPageNo);
  writer.Write<int32_t>(header.ObjectID);
  writer.Write<uint32_t>(header.CRC32);
  writer.Write<uint16_t>(header.PageType);
  writer.Write<uint8_t>(header.CRCType);
  writer.Write<uint8_t>(header.CipherType);
  writer.Write<uint8_t>(header.Reserved);
}

static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { WriteFields(w, {}); }) ==
              std::size_t{DiskPageHeaderSize});

}  // namespace

TADLDiskPageHeader ReadDiskPageHeader(std::span<const uint8_t> buffer) {
  rtl::TByteReader reader(buffer);
  // Checked once for the whole header, which every page read and change
  // goes through: the field reads below then cannot fail.
  reader.Require(DiskPageHeaderSize);
  TADLDiskPageHeader header;
  const std::span<const uint8_t> signature = reader.ReadSpan(sizeof header.Signature);
  std::copy(signature.begin(), signature.end(), header.Signature);
  header.NextPageNo = reader.Read<int32_t>();
  header.ObjectID = reader.Read<int32_t>();
  header.CRC32 = reader.Read<uint32_t>();
  header.PageType = reader.Read<uint16_t>();
  header.CRCType = reader.Read<uint8_t>();
  header.CipherType = reader.Read<uint8_t>();
  header.Reserved = reader.Read<uint8_t>();
  return header;
}

void WriteDiskPageHeader(std::span<uint8_t> buffer, const TADLDiskPageHeader& header) {
  rtl::TByteWriter writer(buffer);
  WriteFields(writer, header);
}

TADLDiskPageHeader FreshDiskPageHeader() {
  // Fields not set here keep the struct's zero defaults.
  TADLDiskPageHeader header;
  std::copy(std::begin(PageSignature), std::end(PageSignature), header.Signature);
  header.NextPageNo = -1;
  header.ObjectID = -1;
  return header;
}

bool HasPageSignature(std::span<const uint8_t> buffer) {
  // The size is tested first, because std::equal reads four bytes from the buffer without checking
  // its end.
  return buffer.size() >= 4 && std::equal(std::begin(PageSignature), std::end(PageSignature), buffer.begin());
}

}  // namespace adl
