#include "engine/storage/page/changed_runs.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "rtl/base/assert.h"

namespace adl {

namespace {

constexpr std::size_t Block = 64;
// Any two bytes of one block are closer than the gap, so a block's
// differences all fall into one run: its first and last differing byte
// are all a run needs of it.
static_assert(Block <= ChangedRunGap);
constexpr std::size_t Stretch = 4 * Block;

// One bit a byte of the 64-byte blocks at a and b, set where they differ;
// zero for equal blocks, which most of a page is, after one combined test.
uint64_t DifferingBytes(const uint8_t* a, const uint8_t* b) {
  __m128i equal[4];
  for (int i = 0; i < 4; ++i)
    equal[i] = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i)));
  const __m128i all = _mm_and_si128(_mm_and_si128(equal[0], equal[1]), _mm_and_si128(equal[2], equal[3]));
  if (_mm_movemask_epi8(all) == 0xFFFF) return 0;
  uint64_t same = 0;
  for (int i = 0; i < 4; ++i)
    same |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(equal[i]))) << (16 * i);
  return ~same;
}

}  // namespace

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
  std::size_t at = 0;
  while (at + Block <= size) {
    // Most of a page is unchanged: the library's compare, wider than our
    // blocks, passes over a stretch of them at a time.
    if (at + Stretch <= size && std::memcmp(stored.data() + at, now.data() + at, Stretch) == 0) {
      at += Stretch;
      continue;
    }
    const std::size_t stretchEnd = std::min(at + Stretch, size - size % Block);
    for (; at < stretchEnd; at += Block) {
      const uint64_t bits = DifferingBytes(stored.data() + at, now.data() + at);
      if (bits != 0)
        note(at + static_cast<std::size_t>(std::countr_zero(bits)),
             at + Block - 1 - static_cast<std::size_t>(std::countl_zero(bits)));
    }
  }
  for (; at < size; ++at)
    if (stored[at] != now[at]) note(at, at);
  if (open) runs.push_back({start, end - start});
}

}  // namespace adl
