#include "engine/table/page/page_header.h"

#include <algorithm>

#include "rtl/base/little_endian.h"

namespace adl {

TADLDiskPageHeader ReadDiskPageHeader(std::span<const uint8_t> buffer) {
  TADLDiskPageHeader header;
  for (int32_t i = 0; i < 4; ++i) header.Signature[i] = rtl::ReadLE<uint8_t>(buffer, PageHeaderSignatureOffset + i);
  header.NextPageNo = rtl::ReadLE<int32_t>(buffer, PageHeaderNextPageNoOffset);
  header.ObjectID = rtl::ReadLE<int32_t>(buffer, PageHeaderObjectIDOffset);
  header.CRC32 = rtl::ReadLE<uint32_t>(buffer, PageHeaderCRC32Offset);
  header.PageType = rtl::ReadLE<uint16_t>(buffer, PageHeaderPageTypeOffset);
  header.CRCType = rtl::ReadLE<uint8_t>(buffer, PageHeaderCRCTypeOffset);
  header.CipherType = rtl::ReadLE<uint8_t>(buffer, PageHeaderCipherTypeOffset);
  header.Reserved = rtl::ReadLE<uint8_t>(buffer, PageHeaderReservedOffset);
  return header;
}

void WriteDiskPageHeader(std::span<uint8_t> buffer, const TADLDiskPageHeader& header) {
  for (int32_t i = 0; i < 4; ++i) rtl::WriteLE<uint8_t>(buffer, PageHeaderSignatureOffset + i, header.Signature[i]);
  rtl::WriteLE<int32_t>(buffer, PageHeaderNextPageNoOffset, header.NextPageNo);
  rtl::WriteLE<int32_t>(buffer, PageHeaderObjectIDOffset, header.ObjectID);
  rtl::WriteLE<uint32_t>(buffer, PageHeaderCRC32Offset, header.CRC32);
  rtl::WriteLE<uint16_t>(buffer, PageHeaderPageTypeOffset, header.PageType);
  rtl::WriteLE<uint8_t>(buffer, PageHeaderCRCTypeOffset, header.CRCType);
  rtl::WriteLE<uint8_t>(buffer, PageHeaderCipherTypeOffset, header.CipherType);
  rtl::WriteLE<uint8_t>(buffer, PageHeaderReservedOffset, header.Reserved);
}

TADLDiskPageHeader FreshDiskPageHeader() {
  TADLDiskPageHeader header;
  std::copy(std::begin(PageSignature), std::end(PageSignature), header.Signature);
  header.NextPageNo = -1;
  header.ObjectID = -1;
  return header;
}

bool HasPageSignature(std::span<const uint8_t> buffer) {
  return buffer.size() >= 4 && std::equal(std::begin(PageSignature), std::end(PageSignature), buffer.begin());
}

}  // namespace adl
