// TADLStampHistory: how a cache's applies move the stamps of its shared
// pages forward without visiting the pages.
//
// An apply that ends a modification recorded under state R in the new state
// N leaves every cached page stamped R or N current for N (the modification
// was the only writer, and the pages it wrote carry N), and every other page
// stale for good: its stamp belongs to a state another process changed, and
// since stamps are counters that may come round again, that must not depend
// on the value. Metadata pages follow the second state of an apply that names
// their kind, every other page the first.
//
// Instead of restamping each page, the cache counts its applies (the epoch),
// a listed page keeps the epoch its stamp was given under, and the history
// keeps the last Capacity applies. A page's current stamp then follows from
// two facts: the first apply after its epoch kept its stamp, and no later
// apply dropped what the one before it produced for the page's kind (one
// epoch per kind, kept up to date by Record). The cache restamps its pages
// itself once every Capacity applies (Swept), so that no listed page's epoch
// falls out of the window. Epochs count modulo 2^32: only their distances
// from the current one, never more than Capacity, are compared.
#pragma once

#include <array>
#include <cstdint>

#include "engine/table/page/page.h"

namespace adl {

class TADLStampHistory {
public:
  static constexpr uint32_t Capacity = 256;
  static_assert((Capacity & (Capacity - 1)) == 0, "the ring's slots must stay put when the epoch wraps");

  // One apply: the states the modification recorded and the new ones.
  struct TApply {
    uint32_t Recorded1 = 0;
    uint32_t State1 = 0;
    TADLDBStateType StateType2 = dbstNone;
    uint32_t Recorded2 = 0;
    uint32_t State2 = 0;

    // The stamp a page of stateType carries after the apply.
    uint32_t NewState(TADLDBStateType stateType) const { return Second(stateType) ? State2 : State1; }
    // A page of stateType stamped stamp stays current through the apply.
    bool Keeps(TADLDBStateType stateType, uint32_t stamp) const {
      return stamp == NewState(stateType) || stamp == (Second(stateType) ? Recorded2 : Recorded1);
    }

  private:
    bool Second(TADLDBStateType stateType) const { return StateType2 != dbstNone && StateType2 == stateType; }
  };

  // A history whose count starts at epoch (0 for a new cache).
  explicit TADLStampHistory(uint32_t epoch = 0) : FEpoch(epoch), FSweptAt(epoch) { FDroppedAt.fill(epoch); }

  // Applies so far.
  uint32_t Epoch() const { return FEpoch; }
  void Record(const TApply& apply);
  // A page of stateType stamped stamp at epoch: false when an apply since
  // made it stale, else true with the state it is current for.
  bool Resolve(uint32_t stamp, uint32_t epoch, TADLDBStateType stateType, uint32_t& current) const;
  // Every listed page must be restamped at the current epoch before the
  // next Record.
  bool SweepDue() const { return FEpoch - FSweptAt >= Capacity; }
  void Swept();
  // An epoch a listed page may carry: from the last sweep on.
  bool InWindow(uint32_t epoch) const { return FEpoch - epoch <= FEpoch - FSweptAt; }

private:
  static constexpr std::size_t KindCount = static_cast<std::size_t>(dbstBLOB) + 1;
  static std::size_t Kind(TADLDBStateType stateType);

  uint32_t FEpoch;
  uint32_t FSweptAt;
  // Apply e at e % Capacity.
  std::array<TApply, Capacity> FApplies{};
  // Per kind, the last apply that dropped the stamp the apply before it
  // gave: only pages whose first apply came no earlier than it are current.
  // Never before the last sweep, whose pages no earlier drop concerns.
  std::array<uint32_t, KindCount> FDroppedAt{};
};

}  // namespace adl
