// The saved states of the crypto library's random generators, read from any
// stream bytes or text: a state that loads must save and load to the same
// generator, and a failed load leaves the generator as it was.
#include <memory>
#include <string>

#include "engine/core/stream/memory_stream.h"
#include "engine/crypto/random/lcg_random.h"
#include "engine/crypto/random/lfsr_random.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::unique_ptr<adl::TRandom> NewGenerator(uint8_t kind, int32_t size) {
  if ((kind & 1) != 0) return std::make_unique<adl::TRandom_LFSR>("seed", size, false);
  return std::make_unique<adl::TRandom>("seed", size, false);
}

// The generator's next bytes, which show its whole state.
std::string Output(adl::TRandom& generator) {
  std::string bytes(16, '\0');
  generator.Buffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

}  // namespace

int FuzzRandomState(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t kind = input.Byte();
  const int32_t stateSize = input.Byte() % 64;
  const bool asStream = (kind & 2) != 0;
  const std::string bytes = input.Text();
  std::unique_ptr<adl::TRandom> generator = NewGenerator(kind, stateSize);
  try {
    if (asStream) {
      adl::TADLMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      stream.SetPosition(0);
      generator->LoadFromStream(stream);
    } else {
      generator->SetState(bytes);
    }
  } catch (const rtl::Exception&) {
    std::unique_ptr<adl::TRandom> untouched = NewGenerator(kind, stateSize);
    FuzzCheck(Output(*generator) == Output(*untouched), "a failed load leaves the generator as it was");
    return 0;
  }
  std::unique_ptr<adl::TRandom> copy = NewGenerator(kind, stateSize);
  copy->SetState(generator->State());
  FuzzCheck(Output(*copy) == Output(*generator), "a loaded state saves and loads to the same generator");
  return 0;
}

}  // namespace fuzz
