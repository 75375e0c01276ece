#include "engine/core/collections/hash_array.h"

#include <algorithm>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/error/messages.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

// Elements are read and written with the unchecked rtl::GetLE/PutLE: this is
// per-row work (DISTINCT, grouping), and every element address is in range
// by construction — a bucket below MaxKeyCount + 1 in the key block, a value
// index below the count its block was grown for.

namespace adl {
namespace {

// Largest KeySize + 1 that fits the hash from keyStartBitNo.
int32_t KeySizeLimit(int32_t keyStartBitNo) {
  return keyStartBitNo < 0 ? 0 : std::min(HashArrayHashBits, HashArrayHashBits + 1 - keyStartBitNo);
}

}  // namespace

TADLHashArray::TADLHashArray(int32_t dataSize, int32_t allocBy, int32_t keyStartBitNo, int32_t keySize)
    : FDataSize(dataSize),
      FAllocBy(allocBy),
      FKeyStartBitNo(keyStartBitNo),
      FKeySize(keySize),
      FKeyElementSize(HashArrayHashSize + HashArrayBlockRefSize) {
  // A key reaching past bit 31 would shift by a negative amount.
  if (keySize < 1 || keySize >= KeySizeLimit(keyStartBitNo))
    throw EADLException(11662, msg::SInvalidKeySize, {keySize, KeySizeLimit(keyStartBitNo)});
  // Append sizes and fills value blocks from these; a negative payload or an
  // empty growth step would write outside the blocks.
  if (dataSize < 0 || dataSize > INT32_MAX - HashArrayHashSize)
    throw EADLException(11665, msg::SInvalidDataSize, {dataSize});
  FValueElementSize = HashArrayHashSize + dataSize;
  if (allocBy < 1 || int64_t{allocBy} * FValueElementSize > INT32_MAX)
    throw EADLException(11665, msg::SInvalidAllocBy, {allocBy});
  FPageSize = FAllocBy * FValueElementSize;
  FMaxKeyCount = (uint32_t{1} << keySize) - 1;
  FMaxElementCount = uint32_t{1} << (HashArrayHashBits - keySize);
  FKeyMask = FMaxKeyCount << keyStartBitNo;
  int64_t keyBytes = int64_t{FKeyElementSize} * (int64_t{FMaxKeyCount} + 1);
  FKeyData = static_cast<uint8_t*>(EngineMemoryManager->AllocMem(keyBytes));
  FKeyMemAllocated = keyBytes;
  FTotalMemAllocated = keyBytes;
  for (uint32_t bucket = 0; bucket <= FMaxKeyCount; ++bucket)
    rtl::PutLE<uint32_t>(KeyElement(bucket), bucket * FMaxElementCount);
}

TADLHashArray::~TADLHashArray() {
  try {
    for (void*& block : FValueBlocks) EngineMemoryManager->FreeAndNilMem(block);
    void* keyData = FKeyData;
    EngineMemoryManager->FreeAndNilMem(keyData);
  } catch (const rtl::Exception&) {
    // An overrun found while freeing has no one left to report to.
  }
}

uint8_t* TADLHashArray::KeyElement(uint32_t bucket) const {
  return FKeyData + static_cast<std::size_t>(bucket) * static_cast<std::size_t>(FKeyElementSize);
}

uint32_t TADLHashArray::BucketOf(uint32_t hashKey) const { return hashKey >> (HashArrayHashBits - FKeySize); }

uint32_t TADLHashArray::GetHashKey(uint32_t hashValue) const {
  if (FGetHashKeyPtr) return FGetHashKeyPtr(hashValue, 0);
  return (hashValue & FKeyMask) << (HashArrayHashBits - FKeySize - FKeyStartBitNo);
}

uint32_t TADLHashArray::GetCountFromHashKey(uint32_t hashKey) const {
  if (FGetCountFromHashKeyPtr) return FGetCountFromHashKeyPtr(hashKey);
  return hashKey & (FMaxElementCount - 1);
}

uint32_t TADLHashArray::SetCountToHashKey(uint32_t hashKey, uint32_t count) const {
  if (FSetCountToHashKeyPtr) return FSetCountToHashKeyPtr(hashKey, count);
  // The count field holds MaxElementCount - 1 at most; more would spill
  // into the bucket bits.
  if (count >= FMaxElementCount) throw EADLException(11664, msg::SInvalidHashCount, {count, FMaxElementCount});
  return count | (hashKey & ~(FMaxElementCount - 1));
}

void TADLHashArray::WriteValue(uint8_t* block, uint32_t index, uint32_t hashValue, const void* data) const {
  uint8_t* at = block + static_cast<std::size_t>(index) * static_cast<std::size_t>(FValueElementSize);
  rtl::PutLE<uint32_t>(at, hashValue);
  if (data != nullptr) std::memcpy(at + HashArrayHashSize, data, static_cast<std::size_t>(FDataSize));
}

uint32_t TADLHashArray::BucketValueCount(uint32_t bucket) const {
  const uint8_t* element = KeyElement(bucket);
  if (rtl::GetLE<uint32_t>(element + HashArrayHashSize) == 0) return 0;
  return GetCountFromHashKey(rtl::GetLE<uint32_t>(element)) + 1;
}

bool TADLHashArray::Append(uint32_t hashValue, const void* data) {
  uint32_t hashKey = GetHashKey(hashValue);
  uint8_t* element = KeyElement(BucketOf(hashKey));
  uint32_t blockRef = rtl::GetLE<uint32_t>(element + HashArrayHashSize);
  if (blockRef == 0) {
    if (data != nullptr && FDataSize < 1) throw EADLException(11665, msg::SInvalidDataSize, {FDataSize});
    auto* block = static_cast<uint8_t*>(EngineMemoryManager->GetMem(FPageSize));
    FValueBlocks.push_back(block);
    FDataMemAllocated += FPageSize;
    FTotalMemAllocated += FPageSize;
    ++FKeyElementCount;
    rtl::PutLE<uint32_t>(element, hashKey);
    rtl::PutLE<uint32_t>(element + HashArrayHashSize, static_cast<uint32_t>(FValueBlocks.size()));
    WriteValue(block, 0, hashValue, data);
    ++FValueElementCount;
    return true;
  }
  ADL_ASSERT(blockRef <= FValueBlocks.size());
  void*& block = FValueBlocks[blockRef - 1];
  uint32_t storedKey = rtl::GetLE<uint32_t>(element);
  uint32_t n = GetCountFromHashKey(storedKey) + 1;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* value = static_cast<const uint8_t*>(block) + static_cast<std::size_t>(i) * FValueElementSize;
    if (rtl::GetLE<uint32_t>(value) == hashValue) return false;
  }
  if (data != nullptr && FDataSize < 1) throw EADLException(11665, msg::SInvalidDataSize, {FDataSize});
  uint32_t newKey = SetCountToHashKey(storedKey, n);
  int64_t usable = EngineMemoryManager->GetMemoryBufferSize(block);
  if (usable < int64_t{FValueElementSize} * (int64_t{n} + 1)) {
    EngineMemoryManager->ReallocMem(block, usable + FPageSize, false);
    ++FReallocMemCount;
    FDataMemAllocated += FPageSize;
    FTotalMemAllocated += FPageSize;
  }
  ADL_ASSERT(EngineMemoryManager->GetMemoryBufferSize(block) >= int64_t{FValueElementSize} * (int64_t{n} + 1));
  WriteValue(static_cast<uint8_t*>(block), n, hashValue, data);
  rtl::PutLE<uint32_t>(element, newKey);
  ++FValueElementCount;
  return true;
}

uint8_t* TADLHashArray::FindData(uint32_t hashValue) {
  if (FDataSize < 1) return nullptr;
  const uint8_t* element = KeyElement(BucketOf(GetHashKey(hashValue)));
  const uint32_t blockRef = rtl::GetLE<uint32_t>(element + HashArrayHashSize);
  if (blockRef == 0) return nullptr;
  auto* block = static_cast<uint8_t*>(FValueBlocks[blockRef - 1]);
  const uint32_t n = GetCountFromHashKey(rtl::GetLE<uint32_t>(element)) + 1;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t* value = block + static_cast<std::size_t>(i) * FValueElementSize;
    if (rtl::GetLE<uint32_t>(value) == hashValue) return value + HashArrayHashSize;
  }
  return nullptr;
}

void TADLHashArray::CheckInvariants() const {
  ADL_ASSERT(FTotalMemAllocated == FKeyMemAllocated + FDataMemAllocated);
  ADL_ASSERT(FKeyElementCount == FValueBlocks.size());
  std::vector<bool> referenced(FValueBlocks.size(), false);
  uint64_t values = 0;
  for (uint32_t bucket = 0; bucket <= FMaxKeyCount; ++bucket) {
    const uint8_t* element = KeyElement(bucket);
    uint32_t blockRef = rtl::GetLE<uint32_t>(element + HashArrayHashSize);
    if (blockRef == 0) continue;
    ADL_ASSERT(blockRef <= FValueBlocks.size() && !referenced[blockRef - 1]);
    referenced[blockRef - 1] = true;
    const auto* block = static_cast<const uint8_t*>(FValueBlocks[blockRef - 1]);
    uint32_t n = BucketValueCount(bucket);
    ADL_ASSERT(EngineMemoryManager->GetMemoryBufferSize(block) >= int64_t{FValueElementSize} * n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t hashValue = rtl::GetLE<uint32_t>(block + static_cast<std::size_t>(i) * FValueElementSize);
      ADL_ASSERT(BucketOf(GetHashKey(hashValue)) == bucket);
      for (uint32_t j = 0; j < i; ++j)
        ADL_ASSERT(rtl::GetLE<uint32_t>(block + static_cast<std::size_t>(j) * FValueElementSize) != hashValue);
    }
    values += n;
  }
  ADL_ASSERT(values == FValueElementCount);
}

}  // namespace adl
