// The head of a backup file: the 306-byte header and the description block
// that follows it, and reading them from any bytes (GetBackupInfo, restore).
//
// Header (little-endian, fields back to back):
//     4  Signature             "ADLB"
//     4  BlockSize             signed; the data section's piece size
//     1  CompressionAlgorithm  0 none, 1 ZLIB, 2 BZIP, 3 PPM
//     1  CompressionMode
//   268  CryptoHeader          (crypto/database/header.h); algorithm at 270,
//                              password flag at 272
//     8  Date                  TDateTime of the backup
//     8  FileSize              the database file's size
//     4  TableCount
//     4  DescriptionSize       bytes of the description text
//     4  DescriptionBlockSize  bytes of the block after the header
// In an encrypted backup the 28 bytes from Date on are stored encrypted as
// one piece, and the description block as another. The block holds the
// description (a 32-bit byte count and UTF-16 text) and then the table
// names as TADLWideStringList::SaveToStream writes them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/crypto/database/header.h"
#include "engine/crypto/database/info.h"
#include "rtl/base/byte_io.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLWideStringList;

inline constexpr std::array<uint8_t, 4> BackupSignature = {'A', 'D', 'L', 'B'};

struct TADLBackupHeader {
  static constexpr std::size_t Size = 306;
  // Date to DescriptionBlockSize: the part an encrypted backup hides.
  static constexpr std::size_t SecretOffset = 278;
  static constexpr std::size_t SecretSize = 28;
  static constexpr std::size_t CryptoAlgorithmOffset = 270;
  static constexpr std::size_t CryptoAskPasswordOffset = 272;

  std::array<uint8_t, 4> Signature = BackupSignature;
  int32_t BlockSize = 0;
  uint8_t CompressionAlgorithm = 0;
  uint8_t CompressionMode = 0;
  TADLCryptoHeader CryptoHeader;
  double Date = 0;
  int64_t FileSize = 0;
  int32_t TableCount = 0;
  int32_t DescriptionSize = 0;
  int32_t DescriptionBlockSize = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.WriteBytes(Signature);
    writer.Write<int32_t>(BlockSize);
    writer.Write<uint8_t>(CompressionAlgorithm);
    writer.Write<uint8_t>(CompressionMode);
    CryptoHeader.WriteFields(writer);
    writer.Write<double>(Date);
    writer.Write<int64_t>(FileSize);
    writer.Write<int32_t>(TableCount);
    writer.Write<int32_t>(DescriptionSize);
    writer.Write<int32_t>(DescriptionBlockSize);
  }
  void ReadFields(rtl::TByteReader& reader);

  bool Encrypted() const { return CryptoHeader.CryptoAlgorithm() != craNone; }
};

static_assert(rtl::StoredSizeOf<512>([](rtl::TByteWriter& w) { TADLBackupHeader{}.WriteFields(w); }) ==
              TADLBackupHeader::Size);

using TADLBackupHeaderBytes = std::array<uint8_t, TADLBackupHeader::Size>;

// What GetBackupInfo tells of a backup.
struct TADLBackupInfo {
  double Date = 0;
  int64_t FileSize = 0;
  std::u16string Description;
  bool Encrypted = false;
  bool EncryptedByPassword = false;
  int32_t TableCount = 0;
};

// The stored bytes of the header, the secret part encrypted with cryptoInfo
// when the header says the backup is encrypted.
TADLBackupHeaderBytes EncodeBackupHeader(const TADLBackupHeader& header, const TADLCryptoInfo& cryptoInfo);

// The 306 header bytes from the stream's position: "Error - invalid backup
// file" (EDatabaseError) when fewer follow or the signature is not "ADLB".
TADLBackupHeaderBytes ReadBackupHeaderBytes(rtl::TStream& stream);

// The parameters that open a backup: the caller's password and key with the
// backup's algorithm and mode (offsets 270 and 271).
TADLCryptoInfo BackupCryptoInfo(const TADLBackupHeaderBytes& bytes, const TADLCryptoInfo& callerInfo);

// Decodes the header with the backup's parameters (BackupCryptoInfo): false,
// leaving header alone, when the backup is encrypted and the parameters do
// not open its crypto header; else the secret part is decrypted and every
// field read.
bool DecodeBackupHeader(TADLBackupHeaderBytes bytes, const TADLCryptoInfo& backupCryptoInfo,
                        TADLBackupHeader& header);

// Reads a backup's head from the stream's position: the header (errors as
// ReadBackupHeaderBytes) and, when cryptoInfo opens it, the description
// block (11357 when it passes the end of the stream or its description
// does), its table names into tables when given. A backup the parameters
// do not open gives only Encrypted and EncryptedByPassword.
TADLBackupInfo ReadBackupInfo(rtl::TStream& stream, const TADLCryptoInfo& cryptoInfo, TADLWideStringList* tables);

}  // namespace adl
