// The engine's bit array and packed name array loaded from any stored bytes
// and then used, and a hash array of any shape fed any hash values: every
// operation must stay inside the blocks and fail only with the documented
// errors.
#include <vector>

#include "engine/core/collections/bit_array.h"
#include "engine/core/collections/hash_array.h"
#include "engine/core/collections/name_array.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

template <typename Operation>
void Try(Operation operation) {
  try {
    operation();
  } catch (const rtl::Exception&) {
  }
}

void UseBits(TFuzzInput& input) {
  adl::TADLBitsArray bits;
  try {
    bits.LoadFromBytes(input.Rest());
  } catch (const rtl::Exception&) {
    return;
  }
  int32_t found = 0;
  Try([&] { bits.Find(true, found); });
  Try([&] { bits.Find(false, found); });
  for (int32_t probe : {0, 1, 7, 8, bits.Size() / 2, bits.Size() - 1, bits.Size(), bits.NonZeroBitCount() - 1}) {
    Try([&] { (void)bits.GetBit(probe); });
    Try([&] { (void)bits.GetBitNoByBitPosition(probe); });
    Try([&] { (void)bits.GetBitPositionByBitNo(probe); });
    Try([&] { bits.SetBit(probe, (probe & 1) != 0); });
  }
  Try([&] { bits.SetSize(bits.Size() / 3); });
  std::vector<uint8_t> saved;
  bits.SaveToBytes(saved);
}

void UseNames(TFuzzInput& input) {
  adl::TADLObjectNameArray names;
  try {
    names.LoadFromBytes(input.Rest());
  } catch (const rtl::Exception&) {
    return;
  }
  std::vector<std::u16string> loaded;
  for (int32_t i = -1; i <= names.Count(); ++i) loaded.push_back(names.GetString(i));
  std::vector<uint8_t> saved;
  names.SaveToBytes(saved, false);
  adl::TADLObjectNameArray reloaded;
  reloaded.LoadFromBytes(saved);
  FuzzCheck(reloaded.Count() == names.Count(), "a saved name array loads with its count");
  names.SetString(0, u"renamed");
  names.Delete(names.Count() / 2);
  names.Add(u"added");
  adl::TADLObjectNameArray copy;
  copy.Assign(&names);
  FuzzCheck(copy.Count() == names.Count(), "an assigned name array has the source's count");
}

void UseHashes(TFuzzInput& input) {
  const auto dataSize = input.Number<int32_t>();
  const auto allocBy = input.Number<int32_t>();
  const int32_t keyStartBitNo = input.Byte() % 40 - 4;
  const int32_t keySize = input.Byte() % 40 - 4;
  try {
    // Small shapes keep the bucket table small; any shape is tried for the
    // constructor's checks.
    adl::TADLHashArray hashes(dataSize % 64, allocBy % 9, keyStartBitNo, keySize % 20);
    std::vector<uint8_t> payload(64, 0xA5);
    while (input.Left() >= 4) {
      const auto hash = input.Number<uint32_t>();
      Try([&] { hashes.Append(hash, (hash & 1) != 0 ? payload.data() : nullptr); });
    }
  } catch (const rtl::Exception&) {
  }
  Try([&] { adl::TADLHashArray(dataSize, allocBy, keyStartBitNo, 1); });
}

}  // namespace

int FuzzEngineArrays(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  switch (input.Byte() % 3) {
    case 0: UseBits(input); break;
    case 1: UseNames(input); break;
    default: UseHashes(input); break;
  }
  return 0;
}

}  // namespace fuzz
