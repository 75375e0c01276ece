// What the memory and temporary page managers' snapshots share: the checks
// of the stored counts, sizes and allocation bitmap against the manager and
// against each other, made before anything is built from them.
#pragma once

#include <cstdint>
#include <string_view>

namespace adl {

class TADLBitsArray;
class TADLPageManager;

// Raises code with the invalid-snapshot text naming the field.
[[noreturn]] void RaiseInvalidSnapshot(int32_t code, std::u16string_view field);

// The stored page size and header size are the manager's own.
void CheckSnapshotPageSizes(const TADLPageManager& pm, uint16_t pageSize, uint16_t pageHeaderSize, int32_t code);

// The stored counts fit each other and the loaded bitmap: allocatedPageCount
// bits, of which pageCount are set.
void CheckSnapshotPageMap(const TADLBitsArray& map, int32_t allocatedPageCount, int32_t pageCount, int32_t code);

// Replaces target's bits with source's.
void CopyPageMap(const TADLBitsArray& source, TADLBitsArray& target);

}  // namespace adl
