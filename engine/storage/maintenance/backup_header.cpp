/*
 * Turns a backup's header into its stored bytes and back, and reads the description block behind
 * it. Reading goes in steps: the raw bytes are taken and their signature checked, the algorithm
 * and mode are lifted from the part that is never encrypted, and with these the secret part is
 * decoded. The same parameters then decrypt the description block, so the stream must stay right
 * behind the header between the two reads.
 */
#include "engine/storage/maintenance/backup_header.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/error/messages.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/crypto/database/buffer_crypto.h"
#include "rtl/db/dataset/db_error.h"

namespace adl {

namespace {

constexpr int32_t DescriptionReadCode = 11357;

}  // namespace

// Must read in the order WriteFields writes, since only the order places a field. Values are taken
// as they come, with no range check.
void TADLBackupHeader::ReadFields(rtl::TByteReader& reader) {
  reader.ReadBytes(Signature);
  BlockSize = reader.Read<int32_t>();
  CompressionAlgorithm = reader.Read<uint8_t>();
  CompressionMode = reader.Read<uint8_t>();
  std::array<uint8_t, TADLCryptoHeader::Size> crypto{};
  reader.ReadBytes(crypto);
  CryptoHeader.LoadFromBytes(crypto);
  Date = reader.Read<double>();
  FileSize = reader.Read<int64_t>();
  TableCount = reader.Read<int32_t>();
  DescriptionSize = reader.Read<int32_t>();
  DescriptionBlockSize = reader.Read<int32_t>();
}

TADLBackupHeaderBytes EncodeBackupHeader(const TADLBackupHeader& header, const TADLCryptoInfo& cryptoInfo) {
  TADLBackupHeaderBytes bytes{};
  rtl::TByteWriter writer(bytes);
  header.WriteFields(writer);
  // Only bytes 278 to 305 are encrypted; the crypto header before them stays plain, because a
  // reader needs it to choose the algorithm and test the password.
  if (header.Encrypted())
    EncryptBuffer(cryptoInfo, bytes.data() + TADLBackupHeader::SecretOffset, TADLBackupHeader::SecretSize);
  return bytes;
}

TADLBackupHeaderBytes ReadBackupHeaderBytes(rtl::TStream& stream) {
  TADLBackupHeaderBytes bytes{};
  if (stream.Read(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()) ||
      !std::equal(BackupSignature.begin(), BackupSignature.end(), bytes.begin())) {
    rtl::DatabaseError(msg::SInvalidBackupFile);
  }
  return bytes;
}

TADLCryptoInfo BackupCryptoInfo(const TADLBackupHeaderBytes& bytes, const TADLCryptoInfo& callerInfo) {
  TADLCryptoHeader crypto;
  // The crypto header starts after 4 + 4 + 1 + 1 = 10 bytes, so the algorithm at offset 270 is its
  // byte 260.
  crypto.LoadFromBytes(std::span<const uint8_t, TADLCryptoHeader::Size>(bytes.data() + 10, TADLCryptoHeader::Size));
  TADLCryptoInfo info = callerInfo;
  info.CryptoAlgorithm = crypto.CryptoAlgorithm();
  info.CryptoMode = crypto.CryptoMode();
  return info;
}

bool DecodeBackupHeader(TADLBackupHeaderBytes bytes, const TADLCryptoInfo& backupCryptoInfo,
                        TADLBackupHeader& header) {
  TADLBackupHeader decoded;
  {
    rtl::TByteReader reader(bytes);
    decoded.ReadFields(reader);
  }
  // In an encrypted backup the first pass left ciphertext in the fields from Date on; they count
  // only after the second pass over the decrypted bytes, which are this function's own copy.
  if (decoded.Encrypted()) {
    if (!CheckCryptoHeader(decoded.CryptoHeader, backupCryptoInfo)) return false;
    DecryptBuffer(backupCryptoInfo, bytes.data() + TADLBackupHeader::SecretOffset, TADLBackupHeader::SecretSize);
    rtl::TByteReader reader(bytes);
    decoded.ReadFields(reader);
  }
  header = decoded;
  return true;
}

TADLBackupInfo ReadBackupInfo(rtl::TStream& stream, const TADLCryptoInfo& cryptoInfo, TADLWideStringList* tables) {
  const TADLBackupHeaderBytes bytes = ReadBackupHeaderBytes(stream);
  TADLBackupInfo info;
  info.Encrypted = bytes[TADLBackupHeader::CryptoAlgorithmOffset] != 0;
  info.EncryptedByPassword = bytes[TADLBackupHeader::CryptoAskPasswordOffset] != 0;
  const TADLCryptoInfo backupCrypto = BackupCryptoInfo(bytes, cryptoInfo);
  TADLBackupHeader header;
  if (!DecodeBackupHeader(bytes, backupCrypto, header)) return info;
  info.Date = header.Date;
  info.FileSize = header.FileSize;
  info.TableCount = header.TableCount;
  // With no block, tables is left as the caller passed it.
  if (header.DescriptionBlockSize <= 0) return info;

  // The size comes from the file: it must be there before it is allocated.
  StreamRequireBytes(stream, header.DescriptionBlockSize, DescriptionReadCode);
  TADLMemoryStream block;
  block.SetSize(header.DescriptionBlockSize);
  StreamReadBuffer(block.Buffer(), header.DescriptionBlockSize, stream, DescriptionReadCode);
  if (header.Encrypted()) DecryptBuffer(backupCrypto, block.Buffer(), header.DescriptionBlockSize);
  block.SetPosition(0);
  LoadWideStringFromStream(info.Description, block, DescriptionReadCode);
  // The names follow the description directly, so this load relies on the position the
  // description's load left.
  if (tables != nullptr) tables->LoadFromStream(block);
  return info;
}

}  // namespace adl
