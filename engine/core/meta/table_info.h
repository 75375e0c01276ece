// What the engine reports about a table: its state record and the entries of
// a table list, with the sort by name that table lists use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/system/constants.h"

namespace adl {

// A table's change counters (16 bytes when stored; the table engine owns
// that form).
struct TADLTableState {
  uint32_t TableState = 0;          // raised by every applied data change
  uint8_t TableMetaDataState = 0;   // raised by every change of definitions
  uint16_t TableFailureFlags = 0;   // bit 0: private pages being written
  TADLLastTableOperation LastTableOperation = ltoCreateTable;
  double LastModificationDate = 0;  // TDateTime
};

struct TADLTableInfo {
  std::u16string TableName;
  std::u16string Comment;
  TADLTableState TableState;
  double CreationDate = 0;  // TDateTime
};

using TADLTableInfoArray = std::vector<TADLTableInfo>;

// Sorts items[l..r] in place by TableName, ignoring case (collation order).
// Raises 12131 should a partition fail to shrink its range.
void QuickSortTableInfoArray(TADLTableInfoArray& items, int32_t l, int32_t r);

}  // namespace adl
