#include "engine/storage/record/data_items_map.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/little_endian.h"

namespace adl {

namespace {

constexpr std::size_t EntrySize = 4;

// The offset of the directory's first entry for count entries; negative
// when they do not fit.
int64_t DirectoryOffset(const TADLPage& page, std::size_t count) {
  return int64_t{page.PageDataSize()} - 2 - static_cast<int64_t>(EntrySize * count);
}

// The directory's entries in place, its count checked.
std::span<const uint8_t> DirectoryEntries(int32_t nativeErrorCode, const TADLPage& page) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  const uint16_t count = rtl::ReadLE<uint16_t>(data, data.size() - 2);
  const int64_t offset = DirectoryOffset(page, count);
  if (count == 0 || offset < 0) throw EADLException(nativeErrorCode, msg::SInvalidItemCount, {int32_t{count}});
  return data.subspan(static_cast<std::size_t>(offset), EntrySize * count);
}

}  // namespace

std::vector<TADLDataItem> ReadDataItemsMap(int32_t nativeErrorCode, const TADLPage& page) {
  const std::span<const uint8_t> entries = DirectoryEntries(nativeErrorCode, page);
  rtl::TByteReader reader(entries);
  std::vector<TADLDataItem> items(entries.size() / EntrySize);
  for (TADLDataItem& item : items) {
    item.ItemID = reader.Read<uint16_t>();
    item.DataSize = reader.Read<uint16_t>();
  }
  return items;
}

void WriteDataItemsMap(TADLPage& page, const std::vector<TADLDataItem>& items) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  const int64_t offset = DirectoryOffset(page, items.size());
  ADL_ASSERT(offset >= 0 && items.size() <= 0xFFFF);
  rtl::TByteWriter writer(data.subspan(static_cast<std::size_t>(offset)));
  for (const TADLDataItem& item : items) {
    writer.Write(item.ItemID);
    writer.Write(item.DataSize);
  }
  writer.Write(static_cast<uint16_t>(items.size()));
}

bool FindDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID, TADLDataItemPlace& place,
                  TADLDataItemTrail* trail) {
  const std::span<const uint8_t> directory = DirectoryEntries(nativeErrorCode, page);
  const std::size_t count = directory.size() / EntrySize;
  // Every value read searches here: the entries are read in place, their
  // bounds checked once above. The entries a walk meets span several cache
  // lines, fetched together rather than one after the other.
  const auto prefetch = [&](std::size_t from, std::size_t to) {
    constexpr std::size_t LineSize = 64;
    for (std::size_t at = from * EntrySize; at < to * EntrySize; at += LineSize)
      __builtin_prefetch(directory.data() + at);
  };
  const auto idAt = [&](std::size_t i) { return rtl::GetLE<uint16_t>(directory.data() + EntrySize * i); };
  const auto sizeAt = [&](std::size_t i) { return rtl::GetLE<uint16_t>(directory.data() + EntrySize * i + 2); };
  const std::size_t dataEnd = static_cast<std::size_t>(page.PageDataSize()) - 2 - EntrySize * count;
  const auto found = [&](std::size_t offset, std::size_t index) {
    place = {offset, sizeAt(index)};
    return offset + place.DataSize <= dataEnd;
  };
  // Entries added one by one carry their place as ItemID: that entry is the
  // one sought unless an entry before it has the ItemID too. Its data start
  // sums the sizes before it; both are taken in one pass without a branch.
  // Each entry is read as one 32-bit word, ItemID in its low half and
  // DataSize in its high one, so that the pass runs several entries a step.
  // A trail of an earlier entry whose predecessors all have smaller ItemIDs
  // starts the pass there.
  std::size_t index = itemID;
  if (index < count && idAt(index) == itemID) {
    std::size_t from = 0;
    uint32_t offset = 0;
    uint32_t highest = 0;
    if (trail != nullptr && trail->Page == &page && trail->Count == count && trail->Index < index &&
        trail->HighestEarlierID < itemID && idAt(trail->Index) == trail->ItemID) {
      from = trail->Index;
      offset = static_cast<uint32_t>(trail->Offset);
      highest = trail->HighestEarlierID;
    }
    prefetch(from, index);
    uint32_t earlier = 0;
    for (std::size_t i = from; i < index; ++i) {
      const auto entry = rtl::GetLE<uint32_t>(directory.data() + EntrySize * i);
      offset += entry >> 16;
      earlier += (entry & 0xFFFF) == itemID ? 1 : 0;
      highest = std::max(highest, entry & 0xFFFF);
    }
    if (earlier == 0) {
      if (!found(offset, index)) return false;
      if (trail != nullptr)
        *trail = {&page, index, offset, static_cast<uint16_t>(count), itemID, static_cast<uint16_t>(highest)};
      return true;
    }
  }
  // Otherwise the first entry with the ItemID in directory order.
  prefetch(0, count);
  std::size_t offset = 0;
  for (index = 0; index < count && idAt(index) != itemID; ++index) offset += sizeAt(index);
  return index < count && found(offset, index);
}

TADLDataItemsSummary SummarizeDataItemsMap(int32_t nativeErrorCode, const TADLPage& page) {
  const std::span<const uint8_t> entries = DirectoryEntries(nativeErrorCode, page);
  TADLDataItemsSummary summary;
  summary.Count = static_cast<uint16_t>(entries.size() / EntrySize);
  // Entries added one by one carry the ItemIDs 0, 1, 2, ... in order: the
  // unused one is then the count, and no other search is needed. Every
  // insert into a value page comes here: the entries are read in place
  // (their bounds checked above) in one pass without a branch, each entry
  // as one 32-bit word: ItemID in the low half, DataSize in the high one.
  uint32_t outOfOrder = 0;
  uint32_t usedBytes = 0;
  const uint8_t* entry = entries.data();
  for (uint32_t i = 0; i < summary.Count; ++i, entry += EntrySize) {
    const auto word = rtl::GetLE<uint32_t>(entry);
    outOfOrder |= (word & 0xFFFF) ^ i;
    usedBytes += word >> 16;
  }
  summary.UsedBytes = usedBytes;
  summary.UnusedItemID = summary.Count;
  if (outOfOrder != 0) {
    // The smallest unused ItemID is at most the count.
    std::vector<bool> used(std::size_t{summary.Count} + 1);
    for (std::size_t i = 0; i < summary.Count; ++i) {
      const uint16_t itemID = rtl::ReadLE<uint16_t>(entries, EntrySize * i);
      if (itemID < used.size()) used[itemID] = true;
    }
    summary.UnusedItemID = static_cast<uint16_t>(std::find(used.begin(), used.end(), false) - used.begin());
  }
  return summary;
}

void AppendDataItem(TADLPage& page, uint16_t count, TADLDataItem item) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  const int64_t offset = DirectoryOffset(page, std::size_t{count} + 1);
  ADL_ASSERT(offset >= 0 && count < 0xFFFF);
  const auto first = static_cast<std::size_t>(offset);
  std::memmove(data.data() + first, data.data() + first + EntrySize, EntrySize * count);
  rtl::TByteWriter writer(data.subspan(first + EntrySize * count));
  writer.Write(item.ItemID);
  writer.Write(item.DataSize);
  writer.Write(static_cast<uint16_t>(count + 1));
}

TADLDataItemSlot LocateDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID) {
  const std::span<const uint8_t> entries = DirectoryEntries(nativeErrorCode, page);
  TADLDataItemSlot slot;
  slot.Count = static_cast<uint16_t>(entries.size() / EntrySize);
  slot.Index = slot.Count;
  const uint8_t* entry = entries.data();
  for (std::size_t i = 0; i < slot.Count; ++i, entry += EntrySize) {
    const auto word = rtl::GetLE<uint32_t>(entry);
    const auto size = static_cast<uint16_t>(word >> 16);
    if (slot.Index == slot.Count) {
      if ((word & 0xFFFF) == itemID) {
        slot.Index = i;
        slot.DataSize = size;
      } else {
        slot.Offset += size;
      }
    }
    slot.UsedBytes += size;
  }
  return slot;
}

void RemoveDataItem(TADLPage& page, uint16_t count, std::size_t index) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  const int64_t offset = DirectoryOffset(page, count);
  ADL_ASSERT(offset >= 0 && index < count);
  const auto first = static_cast<std::size_t>(offset);
  std::memmove(data.data() + first + EntrySize, data.data() + first, EntrySize * index);
  rtl::WriteLE<uint16_t>(data, data.size() - 2, static_cast<uint16_t>(count - 1));
}

}  // namespace adl
