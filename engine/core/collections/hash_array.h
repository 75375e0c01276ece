// TADLHashArray: a set of 32-bit hash values, each optionally carrying a
// fixed-size payload; the SQL executor drops repeated rows (DISTINCT) with it.
//
// Values are bucketed by KeySize bits of the hash starting at KeyStartBitNo.
// The bucket table has 2^KeySize elements of 8 bytes: a key word (bucket
// number in the top KeySize bits, the bucket's value count less one below)
// and a reference to the bucket's value block, allocated when the bucket is
// first used and grown by AllocBy values at a time. All memory comes from
// the engine memory manager. Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace adl {

class TADLHashArray {
public:
  // Replacements for the built-in key-word arithmetic.
  using TGetHashKeyFunction = std::function<uint32_t(uint32_t hashValue, uint32_t count)>;
  using TGetCountFromHashKey = std::function<uint32_t(uint32_t hashKey)>;
  using TSetCountToHashKey = std::function<uint32_t(uint32_t hashKey, uint32_t count)>;

  // KeySize 1..31 with KeyStartBitNo + KeySize <= 32, else 11662. A negative
  // DataSize, an AllocBy below 1, or a page (AllocBy values) beyond 2 GB
  // raise 11665.
  TADLHashArray(int32_t dataSize, int32_t allocBy, int32_t keyStartBitNo, int32_t keySize);
  ~TADLHashArray();
  TADLHashArray(const TADLHashArray&) = delete;
  TADLHashArray& operator=(const TADLHashArray&) = delete;

  // Adds hashValue with DataSize bytes of data (when data is given) unless
  // the value is stored already; true when added. A bucket holds at most
  // MaxElementCount values (11664); data for a DataSize below 1 is 11665.
  bool Append(uint32_t hashValue, const void* data);
  // The DataSize bytes stored with hashValue, nullptr when the value is not
  // stored (or is stored without data).
  uint8_t* FindData(uint32_t hashValue);

  int64_t KeyMemAllocated() const { return FKeyMemAllocated; }
  int64_t DataMemAllocated() const { return FDataMemAllocated; }
  int64_t TotalMemAllocated() const { return FTotalMemAllocated; }
  uint32_t KeyElementCount() const { return FKeyElementCount; }
  uint32_t ValueElementCount() const { return FValueElementCount; }
  uint32_t MaxKeyCount() const { return FMaxKeyCount; }
  uint32_t MaxElementCount() const { return FMaxElementCount; }
  uint32_t KeyMask() const { return FKeyMask; }
  int32_t ReallocMemCount() const { return FReallocMemCount; }
  // Values stored in bucket `bucket` (0..MaxKeyCount).
  uint32_t BucketValueCount(uint32_t bucket) const;

  // Checks (ADL_ASSERT) that the counters agree with the buckets: every used
  // bucket refers to its own value block, holds no more values than the
  // block has room for, each value lying in that bucket once; the memory
  // totals add up.
  void CheckInvariants() const;

  void SetGetHashKeyFromHashFunction(TGetHashKeyFunction f) { FGetHashKeyPtr = std::move(f); }
  void SetGetCountFromHashKeyPtr(TGetCountFromHashKey f) { FGetCountFromHashKeyPtr = std::move(f); }
  void SetSetCountToHashKeyPtr(TSetCountToHashKey f) { FSetCountToHashKeyPtr = std::move(f); }

private:
  uint32_t GetHashKey(uint32_t hashValue) const;
  uint32_t GetCountFromHashKey(uint32_t hashKey) const;
  uint32_t SetCountToHashKey(uint32_t hashKey, uint32_t count) const;
  uint8_t* KeyElement(uint32_t bucket) const;
  uint32_t BucketOf(uint32_t hashKey) const;
  void WriteValue(uint8_t* block, uint32_t index, uint32_t hashValue, const void* data) const;

  int32_t FDataSize;
  int32_t FPageSize;
  int32_t FAllocBy;
  int32_t FKeyStartBitNo;
  int32_t FKeySize;
  uint8_t* FKeyData = nullptr;
  int32_t FKeyElementSize;
  int32_t FValueElementSize;
  int64_t FKeyMemAllocated = 0;
  int64_t FDataMemAllocated = 0;
  int64_t FTotalMemAllocated = 0;
  uint32_t FKeyElementCount = 0;
  uint32_t FValueElementCount = 0;
  uint32_t FMaxKeyCount;
  uint32_t FMaxElementCount;
  uint32_t FKeyMask;
  int32_t FReallocMemCount = 0;
  // A bucket refers to its value block by number (1-based; 0 for none) so
  // that the bucket table keeps its 8-byte elements on any platform.
  std::vector<void*> FValueBlocks;
  TGetHashKeyFunction FGetHashKeyPtr;
  TGetCountFromHashKey FGetCountFromHashKeyPtr;
  TSetCountToHashKey FSetCountToHashKeyPtr;
};

}  // namespace adl
