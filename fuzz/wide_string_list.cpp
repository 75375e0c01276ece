// A wide-string list loaded from any bytes (a file or stream of text): what
// loads must save and load again to the same strings, and saving that list
// once more must give the same bytes.
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/stored_form.h"
#include "rtl/base/exceptions.h"

namespace fuzz {
namespace {

std::vector<std::u16string> Items(const adl::TADLWideStringList& list) {
  std::vector<std::u16string> items;
  for (int32_t i = 0; i < list.Count(); ++i) items.push_back(list.Strings(i));
  return items;
}

}  // namespace

int FuzzWideStringList(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  try {
    adl::TADLWideStringList list;
    LoadBytes(list, std::span<const uint8_t>(data, size));
    const std::vector<uint8_t> saved = SavedBytes(list);
    adl::TADLWideStringList reloaded;
    LoadBytes(reloaded, saved);
    FuzzCheck(Items(reloaded) == Items(list), "a loaded list saves and loads to the same strings");
    FuzzCheck(SavedBytes(reloaded) == saved, "a reloaded list saves to the same bytes");
  } catch (const rtl::Exception&) {
  }
  return 0;
}

}  // namespace fuzz
