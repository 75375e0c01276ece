// The libFuzzer entry of one target; the build names it in ADL_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ADL_FUZZ_TARGET(data, size);
}
