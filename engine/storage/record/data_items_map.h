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
// What a search learnt of one page's directory: the place of the entry it
// found and the highest ItemID of the entries before it, so that a search
// of a later entry of the same page (a row's next value) goes on from there
// rather than summing the sizes from the start. Checked against the page's
// count and the entry's ItemID before it is used; the holder of the page
// forgets it when the page goes.
struct TADLDataItemTrail {
  const TADLPage* Page = nullptr;
  std::size_t Index = 0;
  std::size_t Offset = 0;
  uint16_t Count = 0;
  uint16_t ItemID = 0;
  uint16_t HighestEarlierID = 0;
};
bool FindDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID, TADLDataItemPlace& place,
                  TADLDataItemTrail* trail = nullptr);
// Writes the entries and their count (at most what fits in the page data).
void WriteDataItemsMap(TADLPage& page, const std::vector<TADLDataItem>& items);

// Where a delete finds the first entry with an ItemID, read in place: its
// index in directory order (Count when no entry has the ItemID), the offset
// and size of its data, and the data bytes all entries use. The count is
// checked as ReadDataItemsMap checks it.
struct TADLDataItemSlot {
  uint16_t Count = 0;
  std::size_t Index = 0;
  std::size_t Offset = 0;
  uint16_t DataSize = 0;
  std::size_t UsedBytes = 0;
};
TADLDataItemSlot LocateDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID);
// Takes entry index out of a directory of count entries: the entries before
// it move one entry up and the count drops by one, which leaves the page's
// bytes as WriteDataItemsMap of the other entries does.
void RemoveDataItem(TADLPage& page, uint16_t count, std::size_t index);

// What adding an entry needs to know of a directory, read in place: its
// entry count, the data bytes its entries use and the smallest ItemID none
// of them uses. The count is checked as ReadDataItemsMap checks it.
struct TADLDataItemsSummary {
  uint16_t Count = 0;
  int64_t UsedBytes = 0;
  uint16_t UnusedItemID = 0;
};
TADLDataItemsSummary SummarizeDataItemsMap(int32_t nativeErrorCode, const TADLPage& page);
// Appends item to a directory of count entries: they move one entry down
// and the count grows by one (the room is the caller's to check).
void AppendDataItem(TADLPage& page, uint16_t count, TADLDataItem item);

}  // namespace adl
