#include "engine/storage/record/data_items_map.h"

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

// The directory's entries, checked as ReadDataItemsMap says.
std::span<const uint8_t> Directory(int32_t nativeErrorCode, const TADLPage& page, uint16_t& count) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  count = rtl::ReadLE<uint16_t>(data, data.size() - 2);
  const int64_t offset = DirectoryOffset(page, count);
  if (count == 0 || offset < 0) throw EADLException(nativeErrorCode, msg::SInvalidItemCount, {int32_t{count}});
  return data.subspan(static_cast<std::size_t>(offset), EntrySize * count);
}

}  // namespace

std::vector<TADLDataItem> ReadDataItemsMap(int32_t nativeErrorCode, const TADLPage& page) {
  uint16_t count = 0;
  rtl::TByteReader reader(Directory(nativeErrorCode, page, count));
  std::vector<TADLDataItem> items(count);
  for (TADLDataItem& item : items) {
    item.ItemID = reader.Read<uint16_t>();
    item.DataSize = reader.Read<uint16_t>();
  }
  return items;
}

bool FindDataItem(int32_t nativeErrorCode, const TADLPage& page, uint16_t itemID, TADLDataItemPlace& place) {
  uint16_t count = 0;
  const std::span<const uint8_t> directory = Directory(nativeErrorCode, page, count);
  // Every value read searches here: the entries are read in place, their
  // bounds checked once above.
  const std::size_t dataEnd = static_cast<std::size_t>(page.PageDataSize()) - 2 - EntrySize * count;
  std::size_t offset = 0;
  for (const uint8_t* entry = directory.data(); entry != directory.data() + EntrySize * count; entry += EntrySize) {
    const auto size = rtl::GetLE<uint16_t>(entry + 2);
    if (rtl::GetLE<uint16_t>(entry) == itemID) {
      place = {offset, size};
      return offset + size <= dataEnd;
    }
    offset += size;
  }
  return false;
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

}  // namespace adl
