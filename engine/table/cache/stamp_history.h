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
// Instead of restamping each page, the cache counts its applies (the epoch)
// and a listed page keeps the epoch its stamp was given under. A page
// stamped with the state the last apply left for its kind (it "follows" its
// kind) stays current until an apply drops what the one before it produced
// for the kind: one epoch per kind tells, however long ago the page was
// stamped, so no page is ever visited to keep it current. Any other stamp
// is resolved through the last Capacity applies (its first apply must keep
// it); once those are forgotten the page counts as stale and is read again
// when next asked for. Before the first apply the state is not known, so
// pages stamped then are resolved through the first apply, which is kept.
// Epochs count in 64 bits and never come round.
#pragma once

#include <array>
#include <cstdint>

#include "engine/table/page/page.h"

namespace adl {

class TADLStampHistory {
public:
  static constexpr uint32_t Capacity = 256;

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
  // A stamp given now follows its kind: it is the state the last apply left
  // for it (never before the first apply).
  bool Follows(uint32_t stamp, TADLDBStateType stateType) const {
    return FEpoch != 0 && stamp == FApplies[FEpoch % Capacity].NewState(stateType);
  }
  // Gives page the current epoch, and whether its stamp (State and
  // StateType, set before) follows its kind.
  void Stamp(TADLPage& page) const {
    page.SetStampEpoch(FEpoch);
    page.SetStampFollows(Follows(page.State(), page.StateType()));
  }
  // A page stamped stamp at epoch, following its kind or not: false when an
  // apply since made it stale or its first apply is forgotten, else true
  // with the state it is current for.
  bool Resolve(uint32_t stamp, uint64_t epoch, bool follows, TADLDBStateType stateType, uint32_t& current) const;
  bool Resolve(const TADLPage& page, uint32_t& current) const {
    return Resolve(page.State(), page.StampEpoch(), page.StampFollows(), page.StateType(), current);
  }

private:
  static constexpr std::size_t KindCount = static_cast<std::size_t>(dbstBLOB) + 1;
  static std::size_t Kind(TADLDBStateType stateType);

  uint64_t FEpoch = 0;
  // Apply e at e % Capacity.
  std::array<TApply, Capacity> FApplies{};
  // Apply 1, which resolves the pages stamped before it.
  TApply FFirst;
  // Per kind, the last apply that dropped the stamp the apply before it
  // gave (0 for none): only pages whose first apply came no earlier than it
  // are current.
  std::array<uint64_t, KindCount> FDroppedAt{};
};

}  // namespace adl
