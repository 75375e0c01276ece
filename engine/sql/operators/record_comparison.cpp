/*
 * Keeps the distinct rows serialized in one byte vector and finds them again through a hash array
 * whose 8-byte data is the head of a chain. AppendRecordHash looks up the folded hash, walks its
 * chain with SameRow and calls StoreRow only when no stored row matches. SameRow and StoreRow both
 * go through FFieldValues in field order and skip unset fields, so the same fields must be set for
 * every row.
 */
#include "engine/sql/operators/record_comparison.h"

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/value/variant.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

constexpr uint8_t NullType = 255;
constexpr std::size_t ChainSize = 8;
constexpr std::size_t ValueHeadSize = 5;  // type, size

// The bytes that make the value what it is: a string's up to its terminator
// (a record buffer's field may hold stale bytes behind it), all the data of
// any other value. The hash covers exactly these.
int32_t SignificantSize(const TADLVariant& value) {
  // StrLen counts characters, so a wide string of 3 gives 6 bytes.
  if (!value.IsBlob() && IsStringFieldType(value.DataType()))
    return value.StrLen() * (IsWideStringFieldType(value.DataType()) ? 2 : 1);
  return value.DataSize();
}

bool SameBytes(const TADLVariant& value, const uint8_t* data, int32_t size) {
  return SignificantSize(value) == size &&
         (size == 0 || std::memcmp(value.PData(), data, static_cast<std::size_t>(size)) == 0);
}

}  // namespace

// An estimate of 5000 rows gives a growth step of 50, and 99 rows give 100.
TADLRecordComparison::TADLRecordComparison(int32_t numFields, int32_t approximateRecordCount)
    : FNumFields(numFields),
      FAllocBy(approximateRecordCount >= 100 ? approximateRecordCount / 100 : 100),
      FFieldHashValues(static_cast<std::size_t>(numFields), 0),
      FFieldValues(static_cast<std::size_t>(numFields), nullptr),
      FRecordHashValues(std::make_unique<TADLHashArray>(static_cast<int32_t>(ChainSize), FAllocBy, 0, 8)) {}

TADLRecordComparison::~TADLRecordComparison() = default;

void TADLRecordComparison::AddFieldHash(const TADLVariant& fieldValue, int32_t fieldNo) {
  if (fieldNo < 0 || fieldNo >= FNumFields)
    throw EADLException(11661, msg::SInvalidItemNumber, {fieldNo, FNumFields});
  FFieldHashValues[static_cast<std::size_t>(fieldNo)] = fieldValue.GetBinaryHash();
  FFieldValues[static_cast<std::size_t>(fieldNo)] = &fieldValue;
}

void TADLRecordComparison::CalculateRecordHash() {
  uint32_t hash = FNumFields > 0 ? FFieldHashValues[0] : 0;
  // The field number goes into each step; a field never set takes part with its initial 0.
  for (int32_t i = 1; i < FNumFields; ++i)
    hash = CombineHashValues(hash, FFieldHashValues[static_cast<std::size_t>(i)], static_cast<uint8_t>(i));
  FCurrentHashValue = hash;
}

bool TADLRecordComparison::AppendRecordHash() {
  uint8_t* head = FRecordHashValues->FindData(FCurrentHashValue);
  if (head == nullptr) {
    // Positions are offset + 1, so the row at offset 0 gets 1 and 0 is left to end a chain.
    const uint64_t position = StoreRow(0);
    uint8_t data[ChainSize];
    rtl::PutLE<uint64_t>(data, position);
    FRecordHashValues->Append(FCurrentHashValue, data);
    return true;
  }
  const uint64_t first = rtl::GetLE<uint64_t>(head);
  // Runs from the newest row of this hash to the oldest, because each new row becomes the head.
  for (uint64_t position = first; position != 0; position = rtl::GetLE<uint64_t>(&FRows[position - 1]))
    if (SameRow(position)) return false;
  // A collision: the row is new after all and heads its hash's chain. The
  // store may move, the hash array's data does not.
  rtl::PutLE<uint64_t>(head, StoreRow(first));
  return true;
}

uint64_t TADLRecordComparison::StoreRow(uint64_t next) {
  // An unset field takes no space and a NULL only its head: a 4-byte integer and a NULL need 8 + 9
  // + 5 = 22 bytes.
  std::size_t size = ChainSize;
  for (const TADLVariant* value : FFieldValues)
    if (value != nullptr) size += ValueHeadSize + (value->IsNull() ? 0 : static_cast<std::size_t>(SignificantSize(*value)));
  const std::size_t start = FRows.size();
  // At least doubles the capacity, so that many small rows do not each move the store.
  if (FRows.capacity() < start + size) FRows.reserve(std::max(2 * FRows.capacity(), start + size));
  FRows.resize(start + size);
  uint8_t* at = &FRows[start];
  rtl::PutLE<uint64_t>(at, next);
  at += ChainSize;
  for (const TADLVariant* value : FFieldValues) {
    if (value == nullptr) continue;
    const bool isNull = value->IsNull();
    const int32_t bytes = isNull ? 0 : SignificantSize(*value);
    at[0] = isNull ? NullType : static_cast<uint8_t>(value->DataType());
    rtl::PutLE<int32_t>(at + 1, bytes);
    if (bytes > 0) std::memcpy(at + ValueHeadSize, value->PData(), static_cast<std::size_t>(bytes));
    at += ValueHeadSize + static_cast<std::size_t>(bytes);
  }
  ++FRowCount;
  return start + 1;
}

bool TADLRecordComparison::SameRow(uint64_t position) const {
  const uint8_t* at = &FRows[position - 1] + ChainSize;
  for (const TADLVariant* value : FFieldValues) {
    if (value == nullptr) continue;
    const uint8_t type = at[0];
    const int32_t size = rtl::GetLE<int32_t>(at + 1);
    const uint8_t* data = at + ValueHeadSize;
    // Steps to the next field before any test, so that every continue below finds it in place.
    at += ValueHeadSize + static_cast<std::size_t>(size);
    // A stored NULL has lost its column type, so NULLs are matched before types are compared.
    if (type == NullType || value->IsNull()) {
      if (type != NullType || !value->IsNull()) return false;
      continue;
    }
    if (type == value->DataType()) {
      if (!SameBytes(*value, data, size)) return false;
      continue;
    }
    // The column's values differ in type between rows (an expression's
    // result): the new value is taken in the stored value's type.
    TADLVariant converted;
    // Works on a separate variant because the caller's value must stay as it is for StoreRow.
    converted.Assign(value, true);
    try {
      converted.Cast(static_cast<TADLBaseFieldType>(type));
    } catch (const EADLException&) {
      // A value that cannot take the stored type cannot equal the stored one.
      return false;
    }
    if (!SameBytes(converted, data, size)) return false;
  }
  return true;
}

void TADLRecordComparison::CheckInvariants() const {
  FRecordHashValues->CheckInvariants();
  ADL_ASSERT(FFieldHashValues.size() == static_cast<std::size_t>(FNumFields));
  // Colliding rows share one hash entry, so there may be fewer entries than rows but not more.
  ADL_ASSERT(FRecordHashValues->ValueElementCount() <= static_cast<uint64_t>(FRowCount));
}

}  // namespace adl
