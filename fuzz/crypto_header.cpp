// The crypto header at the front of an encrypted database, read from any
// bytes and checked with parameters from the input (algorithm, mode, key
// size, init vector and password all as stored or typed). Its stored form
// must save to the bytes it was read from, and a header made with some
// parameters must open with them.
#include <algorithm>
#include <array>

#include "engine/crypto/database/header.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzCryptoHeader(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  std::array<uint8_t, adl::TADLCryptoHeader::Size> stored{};
  std::span<const uint8_t> headerBytes = input.Take(stored.size());
  std::copy(headerBytes.begin(), headerBytes.end(), stored.begin());
  adl::TADLCryptoHeader header;
  header.LoadFromBytes(stored);
  std::array<uint8_t, adl::TADLCryptoHeader::Size> saved{};
  header.SaveToBytes(saved);
  FuzzCheck(saved == stored, "a crypto header saves to the bytes it was read from");

  adl::TADLCryptoInfo info;
  const uint8_t options = input.Byte();
  // The stored algorithm and mode, or those of the input (unknown ones too).
  info.CryptoAlgorithm = (options & 1) != 0 ? header.CryptoAlgorithm()
                                            : static_cast<adl::TADLCryptoAlgorithm>(input.Byte() % 16);
  info.CryptoMode = (options & 2) != 0 ? header.CryptoMode() : static_cast<adl::TADLCryptoMode>(input.Byte() % 12);
  info.UseInitVector = (options & 4) != 0;
  info.InitVectorSize = input.Number<uint16_t>();
  std::span<const uint8_t> vector = input.Take(info.InitVector.size());
  std::copy(vector.begin(), vector.end(), info.InitVector.begin());
  info.KeyInfo.KeySize = input.Number<uint16_t>();
  std::span<const uint8_t> key = input.Take(info.KeyInfo.Key.size());
  std::copy(key.begin(), key.end(), info.KeyInfo.Key.begin());
  if ((options & 8) != 0) info.Password = input.Text(64);
  try {
    (void)adl::CheckCryptoHeader(header, info);
    adl::TADLCryptoHeader made;
    adl::MakeCryptoHeader(info, made);
    FuzzCheck(adl::CheckCryptoHeader(made, info), "a header opens with the parameters it was made with");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
