// The PPM decoder on any bytes: it must stay inside its output buffer and
// report no more than it produced.
#include <vector>

#include "engine/core/compress/ppm/compressor.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

int FuzzPPMDecompress(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const int32_t outSize = static_cast<int32_t>(input.Number<uint32_t>() % (1u << 20));
  std::span<const uint8_t> coded = input.Rest();
  std::vector<uint8_t> out(static_cast<std::size_t>(outSize));
  const int32_t produced =
      adl::PPMDecompress(coded.data(), static_cast<int32_t>(coded.size()), out.data(), outSize);
  FuzzCheck(produced >= 0 && produced <= outSize, "PPMDecompress reports at most its buffer");
  return 0;
}

}  // namespace fuzz
