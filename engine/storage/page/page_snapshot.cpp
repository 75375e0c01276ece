/*
 * Compares the fields of a loaded page manager snapshot with the manager and with each other,
 * raising the caller's code and naming the first field that does not fit. It also copies one
 * allocation bitmap over another.
 */
#include "engine/storage/page/page_snapshot.h"

#include <vector>

#include "engine/core/collections/bit_array.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page_manager.h"

namespace adl {

void RaiseInvalidSnapshot(int32_t code, std::u16string_view field) {
  throw EADLException(code, msg::SInvalidPageManagerSnapshot, {field});
}

void CheckSnapshotPageSizes(const TADLPageManager& pm, uint16_t pageSize, uint16_t pageHeaderSize, int32_t code) {
  if (pageSize != pm.PageSize()) RaiseInvalidSnapshot(code, u"PageSize");
  if (pageHeaderSize != pm.PageHeaderSize()) RaiseInvalidSnapshot(code, u"PageHeaderSize");
}

void CheckSnapshotPageMap(const TADLBitsArray& map, int32_t allocatedPageCount, int32_t pageCount, int32_t code) {
  // A count of 50 needs a map of exactly 50 bits. Loaders rely on this afterwards when they test
  // bits for numbers below the count.
  if (allocatedPageCount < 0 || map.Size() != allocatedPageCount) RaiseInvalidSnapshot(code, u"AllocatedPageCount");
  // A loaded map's set-bit count agrees with its bits (the map refuses a
  // stored count that does not).
  if (pageCount != map.NonZeroBitCount()) RaiseInvalidSnapshot(code, u"PageCount");
}

void CopyPageMap(const TADLBitsArray& source, TADLBitsArray& target) {
  std::vector<uint8_t> form;
  // Goes through the stored byte form, which costs a temporary buffer.
  source.SaveToBytes(form);
  target.LoadFromBytes(form);
}

}  // namespace adl
