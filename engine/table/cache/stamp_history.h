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
// falls out of the window.
#pragma once

#include <array>
#include <cstdint>

#include "engine/table/page/page.h"

namespace adl {

class TADLStampHistory {
public:
  static constexpr uint64_t Capacity = 64;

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

  // Applies so far.
  uint64_t Epoch() const { return FEpoch; }
  void Record(const TApply& apply);
  // A page of stateType stamped stamp at epoch: false when an apply since
  // made it stale, else true with the state it is current for.
  bool Resolve(uint32_t stamp, uint64_t epoch, TADLDBStateType stateType, uint32_t& current) const;
  // Every listed page must be restamped at the current epoch before the
  // next Record.
  bool SweepDue() const { return FEpoch - FSweptAt >= Capacity; }
  void Swept() { FSweptAt = FEpoch; }
  // An epoch a listed page may carry.
  bool InWindow(uint64_t epoch) const { return epoch <= FEpoch && epoch >= FSweptAt; }

private:
  static constexpr std::size_t KindCount = static_cast<std::size_t>(dbstBLOB) + 1;
  static std::size_t Kind(TADLDBStateType stateType);

  uint64_t FEpoch = 0;
  uint64_t FSweptAt = 0;
  // Apply e at e % Capacity.
  std::array<TApply, Capacity> FApplies{};
  // Per kind, the last apply that dropped the stamp the apply before it
  // gave: only pages whose first apply came no earlier than it are current.
  std::array<uint64_t, KindCount> FDroppedAt{};
};

}  // namespace adl
