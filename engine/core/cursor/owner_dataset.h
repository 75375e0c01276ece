// What a cursor asks of the dataset that owns it. The dataset components,
// above the core, implement it; a cursor of the engine's own has none.
//
// Calls come from the thread using the cursor, while the dataset is alive
// (the dataset owns its cursor).
#pragma once

#include <cstdint>
#include <functional>

namespace adl {

class TADLCursor;

class TADLCursorDataset {
public:
  virtual ~TADLCursorDataset() = default;

  // Clears the calculated-field area of recordBuffer and computes the
  // calculated fields for it; the record id and bookmark flag are already
  // stamped.
  virtual void ClearAndGetCalcFields(uint8_t* recordBuffer) = 0;
  // Hands the dataset's filter text and options to its cursor again, or
  // drops the cursor's filter when there is no text; sets the cursor's
  // FilterRecord when the dataset filters records itself.
  virtual void ActivateFilters() = 0;
  // Copies cursor's index definitions into the dataset's own.
  virtual void UpdateIndexDefinitions(TADLCursor& cursor) = 0;
  // The dataset's engine cursor; nullptr while it has none.
  virtual TADLCursor* Handle() const = 0;
};

// Whether the record in recordBuffer passes the owning dataset's own
// filter. The table engine keeps the cursor's current record buffer around
// the call.
using TADLFilterRecordEvent = std::function<bool(uint8_t* recordBuffer, TADLCursorDataset* dataset)>;

}  // namespace adl
