// BLOB literals: hexadecimal and Base64 text of any content decoded into a
// BLOB block. Bytes decoded from Base64 must encode and decode to themselves.
#include <cstring>
#include <string>

#include "engine/core/text/blob_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzBlobText(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const bool wide = (input.Byte() & 1) != 0;
  const std::span<const uint8_t> bytes = input.Rest();
  std::u16string text;
  if (wide) {
    text = TFuzzInput::AsWideText(bytes);
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  try {
    int32_t size = 0;
    (void)adl::HexToBLOB(text, size);
  } catch (const rtl::Exception&) {
  }
  try {
    int32_t decodedSize = 0;
    adl::ValueBlockPtr decoded = adl::MIME64ToBLOB(text, decodedSize);
    if (decoded == nullptr) return 0;
    const std::u16string encoded = adl::BinaryToMIME64(decoded.get(), decodedSize);
    int32_t againSize = 0;
    adl::ValueBlockPtr again = adl::MIME64ToBLOB(encoded, againSize);
    FuzzCheck(againSize == decodedSize && again != nullptr &&
                  std::memcmp(again.get(), decoded.get(), static_cast<std::size_t>(decodedSize)) == 0,
              "decoded Base64 encodes and decodes to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
