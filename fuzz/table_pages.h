// A disk table's pages from a fuzzer's bytes, for the targets of the table
// storage routines: pages of a fake page store and the table page map's
// stream form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/record/table_page_maps_manager.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/base/little_endian.h"
#include "rtl/stream/memory_stream.h"
#include "tests/support/fake_page_manager.h"

namespace fuzz {

// The store the page targets read: InputPages pages of InputPageSize bytes,
// all worked on by one session.
inline constexpr int32_t PageSession = 1;
inline constexpr std::size_t InputPageSize = 256;
inline constexpr int32_t InputPages = 4;

// Pages 0 .. count - 1 of the store, pageSize bytes each (short ones
// zero-filled).
inline void StoreInputPages(adl::test::TFakePageManager& pm, TFuzzInput& input, int32_t count,
                            std::size_t pageSize) {
  for (int32_t pageNo = 0; pageNo < count; ++pageNo) {
    const std::span<const uint8_t> bytes = input.Take(pageSize);
    std::vector<uint8_t> page(bytes.begin(), bytes.end());
    page.resize(pageSize, 0);
    pm.Store(pageNo, page);
  }
}

// The map's stream form: PageCount, at most three PFS pages among the
// stored ones, each with a row count.
inline void LoadPageMap(adl::TADLTablePageMapsManager& maps, TFuzzInput& input, int32_t storedPages) {
  std::vector<uint8_t> form(8);
  rtl::WriteLE<int32_t>(form, 0, input.Number<int32_t>());
  const int32_t count = input.Byte() % 4;
  rtl::WriteLE<int32_t>(form, 4, count);
  for (int32_t i = 0; i < count; ++i) {
    form.resize(form.size() + 8);
    rtl::WriteLE<int32_t>(form, form.size() - 8, input.Byte() % storedPages);
    rtl::WriteLE<int32_t>(form, form.size() - 4, input.Number<int16_t>());
  }
  rtl::TMemoryStream stream;
  stream.WriteBuffer(form.data(), static_cast<int64_t>(form.size()));
  stream.SetPosition(0);
  Try([&] { maps.LoadFileFromStream(stream); });
}

}  // namespace fuzz
