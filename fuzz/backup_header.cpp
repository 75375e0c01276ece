// The head of a backup file, read from any bytes as GetBackupInfo reads it:
// the header, its secret part and the description block with the table
// names, plain or with a password the input may or may not match. Damage
// must be refused with the documented errors, never read past the bytes
// given, and an unencrypted header must save to the bytes it was read from.
#include <algorithm>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/maintenance/backup_header.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzBackupHeader(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  adl::TADLCryptoInfo crypto;
  if ((input.Byte() & 1) != 0) crypto.Password = "fuzz";
  const std::span<const uint8_t> bytes = input.Rest();
  adl::TADLMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);

  adl::TADLWideStringList tables;
  adl::TADLBackupInfo info;
  try {
    info = adl::ReadBackupInfo(stream, crypto, &tables);
  } catch (const rtl::Exception&) {
    return 0;
  }
  FuzzCheck(static_cast<std::size_t>(stream.Position()) <= bytes.size(), "the head is read within its bytes");
  FuzzCheck(info.Description.size() * 2 + adl::TADLBackupHeader::Size <= bytes.size(),
            "a description comes from the bytes given");
  FuzzCheck(info.Encrypted == (bytes[adl::TADLBackupHeader::CryptoAlgorithmOffset] != 0),
            "encrypted is the algorithm byte");

  adl::TADLBackupHeaderBytes stored{};
  std::copy_n(bytes.begin(), stored.size(), stored.begin());
  adl::TADLBackupHeader header;
  if (!info.Encrypted && adl::DecodeBackupHeader(stored, crypto, header))
    FuzzCheck(adl::EncodeBackupHeader(header, crypto) == stored, "a plain header saves to its bytes");
  return 0;
}

}  // namespace fuzz
