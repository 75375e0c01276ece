// TADLRecordComparison: tells the rows a DISTINCT has already seen from new
// ones. The caller hands over each visible column's value under its field
// number (AddFieldHash), folds the row's hash (CalculateRecordHash) and asks
// whether the row is new (AppendRecordHash).
//
// The folded 32-bit hash only picks the bucket: a row whose hash was seen
// before is compared value by value with the earlier rows of that hash
// (two-valued, NULL equal to NULL, each value taken in the type of the
// first row's value in that column), so rows that merely collide are both
// kept. The distinct rows' values are kept in one growing byte store, the
// chain of rows sharing a hash threaded through it.
//
// The values handed to AddFieldHash must stay alive, unchanged, until
// AppendRecordHash has answered. Used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/collections/hash_array.h"

namespace adl {

class TADLVariant;

class TADLRecordComparison {
public:
  // numFields field hashes, all 0; the hash set grows by
  // approximateRecordCount / 100 entries (100 below 100 rows).
  TADLRecordComparison(int32_t numFields, int32_t approximateRecordCount);
  ~TADLRecordComparison();
  TADLRecordComparison(const TADLRecordComparison&) = delete;
  TADLRecordComparison& operator=(const TADLRecordComparison&) = delete;

  // 11661 for a fieldNo outside 0 .. NumFields - 1.
  void AddFieldHash(const TADLVariant& fieldValue, int32_t fieldNo);
  void CalculateRecordHash();
  // True when the current row is new (it is then remembered).
  bool AppendRecordHash();

  uint32_t CurrentHashValue() const { return FCurrentHashValue; }
  int32_t NumFields() const { return FNumFields; }
  int32_t AllocBy() const { return FAllocBy; }
  // Distinct rows remembered.
  int64_t RowCount() const { return FRowCount; }
  void CheckInvariants() const;

private:
  // Appends the current row to the store, chained before `next` (0: none),
  // and answers its position + 1.
  uint64_t StoreRow(uint64_t next);
  // Whether the stored row at `position` equals the current row.
  bool SameRow(uint64_t position) const;

  int32_t FNumFields;
  int32_t FAllocBy;
  uint32_t FCurrentHashValue = 0;
  std::vector<uint32_t> FFieldHashValues;
  // The current row's values by field number; nullptr where none was set.
  std::vector<const TADLVariant*> FFieldValues;
  // Each seen hash with the store position (+ 1) of the last row that has it.
  std::unique_ptr<TADLHashArray> FRecordHashValues;
  // Per row: the position (+ 1) of the previous row of the same hash (8
  // bytes), then per field set: type (1 byte, 255 for NULL), size (4 bytes)
  // and the data.
  std::vector<uint8_t> FRows;
  int64_t FRowCount = 0;
};

}  // namespace adl
