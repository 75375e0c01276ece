#include "engine/table/cache/stamp_history.h"

#include "rtl/base/assert.h"

namespace adl {

std::size_t TADLStampHistory::Kind(TADLDBStateType stateType) {
  ADL_ASSERT(static_cast<std::size_t>(stateType) < KindCount);
  return static_cast<std::size_t>(stateType);
}

void TADLStampHistory::Record(const TApply& apply) {
  ADL_ASSERT(!SweepDue());
  if (FEpoch > 0) {
    const TApply& last = FApplies[FEpoch % Capacity];
    for (std::size_t kind = 0; kind < KindCount; ++kind) {
      const auto stateType = static_cast<TADLDBStateType>(kind);
      if (!apply.Keeps(stateType, last.NewState(stateType))) FDroppedAt[kind] = FEpoch + 1;
    }
  }
  ++FEpoch;
  FApplies[FEpoch % Capacity] = apply;
}

bool TADLStampHistory::Resolve(uint32_t stamp, uint64_t epoch, TADLDBStateType stateType, uint32_t& current) const {
  ADL_ASSERT(InWindow(epoch));
  if (epoch == FEpoch) {
    current = stamp;
    return true;
  }
  // The first apply since the stamp must keep it; from then on the page has
  // the stamp every page of its kind has, which each later apply kept unless
  // one dropped it.
  if (!FApplies[(epoch + 1) % Capacity].Keeps(stateType, stamp) || FDroppedAt[Kind(stateType)] > epoch + 1)
    return false;
  current = FApplies[FEpoch % Capacity].NewState(stateType);
  return true;
}

}  // namespace adl
