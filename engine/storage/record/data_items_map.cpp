#include "engine/storage/record/data_items_map.h"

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

}  // namespace

std::vector<TADLDataItem> ReadDataItemsMap(int32_t nativeErrorCode, const TADLPage& page) {
  const auto data = page.PageData().first(static_cast<std::size_t>(page.PageDataSize()));
  const uint16_t count = rtl::ReadLE<uint16_t>(data, data.size() - 2);
  const int64_t offset = DirectoryOffset(page, count);
  if (count == 0 || offset < 0) throw EADLException(nativeErrorCode, msg::SInvalidItemCount, {int32_t{count}});
  rtl::TByteReader reader(data.subspan(static_cast<std::size_t>(offset), EntrySize * count));
  std::vector<TADLDataItem> items(count);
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

}  // namespace adl
