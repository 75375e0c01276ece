// TADLDiskPageHeader: the 21-byte header at the start of every stored page
// that is not a B-tree page, and the fresh header every new page buffer gets.
//
// Stored form, little-endian, fields back to back in the order below
// (Signature 4, NextPageNo 4, ObjectID 4, CRC32 4, PageType 2, CRCType 1,
// CipherType 1, Reserved 1), read and written through the checked byte
// reader and writer, never by copying a struct.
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

inline constexpr int32_t DiskPageHeaderSize = 21;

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
