// TADLDiskPageHeader: the 21-byte header at the start of every stored page
// that is not a B-tree page, and the fresh header every new page buffer gets.
//
// The header is read and written field by field at fixed offsets, never by
// copying a struct, so its stored form does not depend on the compiler.
#pragma once

#include <cstdint>
#include <span>

namespace adl {

struct TADLDiskPageHeader {
  uint8_t Signature[4] = {0, 0, 0, 0};
  int32_t NextPageNo = 0;
  int32_t ObjectID = 0;
  uint32_t CRC32 = 0;
  uint16_t PageType = 0;
  uint8_t CRCType = 0;
  uint8_t CipherType = 0;
  uint8_t Reserved = 0;
};

// Offsets of the stored fields.
inline constexpr int32_t PageHeaderSignatureOffset = 0;
inline constexpr int32_t PageHeaderNextPageNoOffset = 4;
inline constexpr int32_t PageHeaderObjectIDOffset = 8;
inline constexpr int32_t PageHeaderCRC32Offset = 12;
inline constexpr int32_t PageHeaderPageTypeOffset = 16;
inline constexpr int32_t PageHeaderCRCTypeOffset = 18;
inline constexpr int32_t PageHeaderCipherTypeOffset = 19;
inline constexpr int32_t PageHeaderReservedOffset = 20;
inline constexpr int32_t DiskPageHeaderSize = 21;
static_assert(PageHeaderReservedOffset + 1 == DiskPageHeaderSize);

inline constexpr uint8_t PageSignature[4] = {'A', 'D', 'S', 'P'};

// Raise the runtime's range error when `buffer` is shorter than the header.
TADLDiskPageHeader ReadDiskPageHeader(std::span<const uint8_t> buffer);
void WriteDiskPageHeader(std::span<uint8_t> buffer, const TADLDiskPageHeader& header);
// "ADSP", NextPageNo -1, ObjectID -1, CRC32 0, PageType 0, CRCType 0,
// CipherType 0, Reserved 0.
TADLDiskPageHeader FreshDiskPageHeader();
// Whether the buffer begins with the page signature.
bool HasPageSignature(std::span<const uint8_t> buffer);

}  // namespace adl
