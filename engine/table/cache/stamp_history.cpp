#include "engine/table/cache/stamp_history.h"

#include "rtl/base/assert.h"

namespace adl {

std::size_t TADLStampHistory::Kind(TADLDBStateType stateType) {
  ADL_ASSERT(static_cast<std::size_t>(stateType) < KindCount);
  return static_cast<std::size_t>(stateType);
}

void TADLStampHistory::Record(const TApply& apply) {
  ADL_ASSERT(!SweepDue());
  // Before the first apply the slot holds no apply; a drop it seems to show
  // comes no later than the first apply of any page, so it concerns none.
  const TApply& last = FApplies[FEpoch % Capacity];
  for (std::size_t kind = 0; kind < KindCount; ++kind) {
    const auto stateType = static_cast<TADLDBStateType>(kind);
    if (!apply.Keeps(stateType, last.NewState(stateType))) FDroppedAt[kind] = FEpoch + 1;
  }
  ++FEpoch;
  FApplies[FEpoch % Capacity] = apply;
}

void TADLStampHistory::Swept() {
  FSweptAt = FEpoch;
  FDroppedAt.fill(FEpoch);
}

bool TADLStampHistory::Resolve(uint32_t stamp, uint32_t epoch, TADLDBStateType stateType, uint32_t& current) const {
  ADL_ASSERT(InWindow(epoch));
  if (epoch == FEpoch) {
    current = stamp;
    return true;
  }
  // The first apply since the stamp must keep it; from then on the page has
  // the stamp every page of its kind has, which each later apply kept unless
  // one dropped it (a drop after the first apply lies nearer the present).
  const uint32_t sinceFirst = FEpoch - (epoch + 1);
  if (!FApplies[(epoch + 1) % Capacity].Keeps(stateType, stamp) || FEpoch - FDroppedAt[Kind(stateType)] < sinceFirst)
    return false;
  current = FApplies[FEpoch % Capacity].NewState(stateType);
  return true;
}

}  // namespace adl
