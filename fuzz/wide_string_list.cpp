// A wide-string list loaded from any bytes (a file or stream of text): what
// loads must save and load again to the same strings, and saving that list
// once more must give the same bytes.
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::vector<std::u16string> Items(const adl::TADLWideStringList& list) {
  std::vector<std::u16string> items;
  for (int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

std::vector<uint8_t> Saved(adl::TADLWideStringList& list) {
  adl::TADLMemoryStream stream;
  list.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void Load(adl::TADLWideStringList& list, const uint8_t* data, std::size_t size) {
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  list.LoadFromStream(stream);
}

}  // namespace

int FuzzWideStringList(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  try {
    adl::TADLWideStringList list;
    Load(list, data, size);
    const std::vector<uint8_t> saved = Saved(list);
    adl::TADLWideStringList reloaded;
    Load(reloaded, saved.data(), saved.size());
    FuzzCheck(Items(reloaded) == Items(list), "a loaded list saves and loads to the same strings");
    FuzzCheck(Saved(reloaded) == saved, "a reloaded list saves to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
