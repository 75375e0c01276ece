// A typed value loaded from any stream bytes (column defaults, CHECK bounds
// and parameters load this way): every reader of the value must stay inside
// its block, and what loads must save and load again to the same bytes.
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/value/variant.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::vector<uint8_t> Saved(const adl::TADLVariant& value) {
  adl::TADLMemoryStream stream;
  value.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

// Runs one reader, letting the value's documented errors pass.
template <typename Reader>
void Try(Reader reader) {
  try {
    reader();
  } catch (const rtl::Exception&) {
  }
}

}  // namespace

int FuzzVariantStream(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const uint8_t options = input.Byte();
  std::span<const uint8_t> bytes = input.Rest();
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  adl::TADLVariant value;
  try {
    value.LoadFromStream(stream);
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
    const std::vector<uint8_t> first = Saved(value);
    adl::TADLMemoryStream again;
    again.WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
    again.SetPosition(0);
    adl::TADLVariant reloaded;
    reloaded.LoadFromStream(again);
    FuzzCheck(Saved(reloaded) == first, "a loaded value saves and loads to the same bytes");
  });
  return 0;
}

}  // namespace fuzz
