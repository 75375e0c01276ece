#include "engine/storage/page/changed_runs.h"

#include <bit>
#include <cstring>

#include "rtl/base/assert.h"

namespace adl {

void ChangedRuns(std::span<const uint8_t> stored, std::span<const uint8_t> now, std::vector<TChangedRun>& runs) {
  ADL_ASSERT(stored.size() == now.size());
  const std::size_t size = stored.size();
  bool open = false;
  std::size_t start = 0;
  std::size_t end = 0;
  // A difference from first to last (inclusive) joins the open run or
  // starts the next one.
  const auto note = [&](std::size_t first, std::size_t last) {
    if (open && first - end < ChangedRunGap) {
      end = last + 1;
      return;
    }
    if (open) runs.push_back({start, end - start});
    open = true;
    start = first;
    end = last + 1;
  };
  // Eight bytes at a time: the lowest and highest differing byte of a word
  // from the zeros at either end of its XOR (little-endian loads).
  static_assert(std::endian::native == std::endian::little);
  const auto differ = [&](std::size_t at) {
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, stored.data() + at, sizeof a);
    std::memcpy(&b, now.data() + at, sizeof b);
    return a ^ b;
  };
  const auto noteWord = [&](std::size_t at) {
    const uint64_t bits = differ(at);
    if (bits != 0)
      note(at + static_cast<std::size_t>(std::countr_zero(bits)) / 8,
           at + 7 - static_cast<std::size_t>(std::countl_zero(bits)) / 8);
  };
  // Most of a page is unchanged: a block whose words all agree is passed
  // over after one combined test, which the compiler does in vector
  // registers.
  constexpr std::size_t Block = 64;
  std::size_t at = 0;
  for (; at + Block <= size; at += Block) {
    uint64_t any = 0;
    for (std::size_t word = 0; word < Block; word += sizeof(uint64_t)) any |= differ(at + word);
    if (any == 0) continue;
    for (std::size_t word = 0; word < Block; word += sizeof(uint64_t)) noteWord(at + word);
  }
  for (; at + sizeof(uint64_t) <= size; at += sizeof(uint64_t)) noteWord(at);
  for (; at < size; ++at)
    if (stored[at] != now[at]) note(at, at);
  if (open) runs.push_back({start, end - start});
}

}  // namespace adl
