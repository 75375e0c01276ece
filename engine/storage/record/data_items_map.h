// The directory of a value item page (table page types varchar and BLOB):
// ItemCount (u16) in the last 2 bytes of the page data, and in front of it
// ItemCount entries (ItemID u16, DataSize u16), entry 0 at the lowest
// address, ending just before the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adl {

class TADLPage;

struct TADLDataItem {
  uint16_t ItemID = 0;
  uint16_t DataSize = 0;
};

// The directory's entries in order. A count of 0, or one whose entries
// would not fit in the page data, raises nativeErrorCode with "Invalid item
// count - ItemCount = %d"; the caller still holds the page and gives it back.
std::vector<TADLDataItem> ReadDataItemsMap(int32_t nativeErrorCode, const TADLPage& page);
// The item itemID: where its data starts in the page data (the sizes of the
// entries before it summed) and its size; false when the directory has no
// such entry or its data would run into the directory. Raises as
// ReadDataItemsMap on a bad count.
struct TADLDataItemPlace {
  std::size_t Offset = 0;
  uint16_t DataSize = 0;
};
bool FindDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID, TADLDataItemPlace& place);
// Writes the entries and their count (at most what fits in the page data).
void WriteDataItemsMap(TADLPage& page, const std::vector<TADLDataItem>& items);

}  // namespace adl
