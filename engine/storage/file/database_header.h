// The stored forms at the start of a database file: the database header
// (TADLDBHeader, 298 bytes), and the free-space map and table-list headers
// behind it (the stored-function header that follows is the catalogue's,
// TADLSFMHeader). Each is read and written field by
// field, little-endian, through the checked reader and writer; a short
// buffer raises the caller's native code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/crypto/database/header.h"
#include "engine/table/database/stored_function_catalog.h"  // TADLSFMHeader
#include "rtl/base/byte_io.h"

namespace adl {

// Format version written into new files; 5.0 up to 99.999999 are read.
inline constexpr double DBVersionCurrent = 16.0;
inline constexpr double DBVersionMin = 5.0;
inline constexpr double DBVersionMax = 99.999999;
// From this version on a stored-function header follows the table list header.
inline constexpr double DBVersionWithSFM = 5.099999999;

struct TADLDBHeader {
  static constexpr std::size_t Size = 298;

  std::array<uint8_t, 4> Signature{};
  double Version = 0;
  uint16_t PageSize = 0;
  uint16_t HeaderSize = 0;
  uint16_t ExtentPageCount = 0;
  uint32_t MaxSessionCount = 0;
  uint32_t ReservedSize = 0;
  TADLCryptoHeader CryptoHeader;
  uint8_t FSMHeaderSize = 0;
  uint8_t TLHeaderSize = 0;
  uint8_t LockedBytesCount = 0;
  uint8_t FUnicodeNames = 0;  // stored flag: 0 or 255

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.WriteBytes(Signature);
    writer.Write<double>(Version);
    writer.Write<uint16_t>(PageSize);
    writer.Write<uint16_t>(HeaderSize);
    writer.Write<uint16_t>(ExtentPageCount);
    writer.Write<uint32_t>(MaxSessionCount);
    writer.Write<uint32_t>(ReservedSize);
    CryptoHeader.WriteFields(writer);
    writer.Write<uint8_t>(FSMHeaderSize);
    writer.Write<uint8_t>(TLHeaderSize);
    writer.Write<uint8_t>(LockedBytesCount);
    writer.Write<uint8_t>(FUnicodeNames);
  }
  void ReadFields(rtl::TByteReader& reader);
};

struct TADLFSMHeader {
  static constexpr std::size_t Size = 12;
  int32_t TotalPageCount = 0;
  int32_t FreePageCount = 0;
  uint32_t State = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<int32_t>(TotalPageCount);
    writer.Write<int32_t>(FreePageCount);
    writer.Write<uint32_t>(State);
  }
  void ReadFields(rtl::TByteReader& reader);
};

struct TADLTLHeader {
  static constexpr std::size_t Size = 12;
  uint32_t TableCount = 0;
  uint32_t State = 0;
  uint32_t StatePageCount = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<uint32_t>(TableCount);
    writer.Write<uint32_t>(State);
    writer.Write<uint32_t>(StatePageCount);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<512>([](rtl::TByteWriter& w) { TADLDBHeader{}.WriteFields(w); }) ==
              TADLDBHeader::Size);
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TADLFSMHeader{}.WriteFields(w); }) ==
              TADLFSMHeader::Size);
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TADLTLHeader{}.WriteFields(w); }) ==
              TADLTLHeader::Size);

}  // namespace adl
