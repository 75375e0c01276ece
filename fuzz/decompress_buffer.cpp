// The codecs behind DecompressBuffer (zlib, bzip2, PPM) on any bytes; and,
// for inputs that ask for it, their own output: compressing the bytes and
// decompressing the result must give them back.
#include <vector>

#include "engine/core/compress/codecs.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzDecompressBuffer(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  const uint8_t algorithm = options % 4;
  const bool roundTrip = (options & 0x80) != 0;
  const uint8_t mode = input.Byte() % 10;
  int32_t outSize = static_cast<int32_t>(input.Number<uint32_t>() % (1u << 20));
  std::span<const uint8_t> bytes = input.Rest();
  const auto inSize = static_cast<int32_t>(bytes.size());
  try {
    std::vector<uint8_t> out;
    if (!roundTrip) {
      if (adl::DecompressBuffer(algorithm, bytes.data(), inSize, outSize, out))
        FuzzCheck(outSize >= 0 && static_cast<std::size_t>(outSize) <= out.size(), "decoded size within the buffer");
      return 0;
    }
    std::vector<uint8_t> packed;
    int32_t packedSize = 0;
    if (algorithm == 0 || !adl::CompressBuffer(algorithm, mode, bytes.data(), inSize, packed, packedSize)) return 0;
    int32_t unpackedSize = inSize;
    FuzzCheck(adl::DecompressBuffer(algorithm, packed.data(), packedSize, unpackedSize, out), "own output decodes");
    FuzzCheck(unpackedSize == inSize && std::equal(bytes.begin(), bytes.end(), out.begin()),
              "own output decodes to the input");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
