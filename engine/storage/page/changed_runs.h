// ChangedRuns: where a page about to be written differs from the page as
// stored. A commit keeps only those bytes in its undo file: the others are
// the same before and after, so a torn or finished write leaves them as
// they were, and writing back the runs alone restores the page whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace adl {

struct TChangedRun {
  std::size_t Offset;
  std::size_t Length;
};

// Runs closer than this many equal bytes join into one: each run costs a
// record head of 28 bytes, and its checksum, in the undo file.
constexpr std::size_t ChangedRunGap = 64;

// The runs of bytes where now differs from stored (both of one size),
// ascending, appended to runs; none when the two are equal.
void ChangedRuns(std::span<const uint8_t> stored, std::span<const uint8_t> now, std::vector<TChangedRun>& runs);

}  // namespace adl
