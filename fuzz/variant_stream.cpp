// A typed value loaded from any stream bytes (column defaults, CHECK bounds
// and parameters load this way): every reader of the value must stay inside
// its block, and what loads must save and load again to the same bytes.
#include <vector>

#include "engine/core/value/variant.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/stored_form.h"
#include "rtl/base/exceptions.h"

namespace fuzz {

int FuzzVariantStream(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  std::span<const uint8_t> bytes = input.Rest();
  adl::TADLVariant value;
  try {
    LoadBytes(value, bytes);
  } catch (const rtl::Exception&) {
    return 0;
  }
  Try([&] { (void)value.StrLen(); });
  Try([&] { (void)value.AsWideString(); });
  Try([&] { (void)value.AsString(); });
  Try([&] { (void)value.GetBinaryHash(); });
  Try([&] { (void)value.Compare(value, (options & 1) != 0, (options & 2) != 0, (options & 4) != 0); });
  Try([&] {
    adl::TADLVariant copy;
    copy.Assign(&value, true);
    copy.HexData(static_cast<adl::TADLHexStringFormat>(options % 3));
  });
  Try([&] {
    adl::TADLVariant cast;
    cast.Assign(&value, true);
    cast.Cast(static_cast<adl::TADLBaseFieldType>((options >> 3) % (adl::bftBFile + 1)));
  });
  Try([&] {
    const std::vector<uint8_t> first = SavedBytes(value);
    adl::TADLVariant reloaded;
    LoadBytes(reloaded, first);
    FuzzCheck(SavedBytes(reloaded) == first, "a loaded value saves and loads to the same bytes");
  });
  return 0;
}

}  // namespace fuzz
