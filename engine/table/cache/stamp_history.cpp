#include "engine/table/cache/stamp_history.h"

#include "rtl/base/assert.h"

namespace adl {

std::size_t TADLStampHistory::Kind(TADLDBStateType stateType) {
  ADL_ASSERT(static_cast<std::size_t>(stateType) < KindCount);
  return static_cast<std::size_t>(stateType);
}

void TADLStampHistory::Record(const TApply& apply) {
  // Before the first apply the slot holds no apply; a drop it seems to show
  // comes no later than the first apply of any page, so it concerns none.
  const TApply& last = FApplies[FEpoch % Capacity];
  for (std::size_t kind = 0; kind < KindCount; ++kind) {
    const auto stateType = static_cast<TADLDBStateType>(kind);
    if (!apply.Keeps(stateType, last.NewState(stateType))) FDroppedAt[kind] = FEpoch + 1;
  }
  ++FEpoch;
  FApplies[FEpoch % Capacity] = apply;
  if (FEpoch == 1) FFirst = apply;
}

bool TADLStampHistory::Resolve(uint32_t stamp, uint64_t epoch, bool follows, TADLDBStateType stateType,
                               uint32_t& current) const {
  ADL_ASSERT(epoch <= FEpoch);
  if (epoch == FEpoch) {
    current = stamp;
    return true;
  }
  // A following page is kept by every apply that keeps its kind's state,
  // the first one after it among them. Any other page needs its first apply
  // to keep its stamp; from then on it has the stamp every page of its kind
  // has, which each later apply kept unless one dropped it.
  const uint64_t dropped = FDroppedAt[Kind(stateType)];
  bool kept;
  if (follows)
    kept = dropped <= epoch;
  else if (epoch == 0)
    kept = FFirst.Keeps(stateType, stamp) && dropped <= 1;
  else
    kept = FEpoch - epoch <= Capacity && FApplies[(epoch + 1) % Capacity].Keeps(stateType, stamp) &&
           dropped <= epoch + 1;
  if (!kept) return false;
  current = FApplies[FEpoch % Capacity].NewState(stateType);
  return true;
}

}  // namespace adl
