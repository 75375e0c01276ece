// TADLBTreeKeyRef: the key layout of one B-tree index. It builds the
// fixed-size key of a record from the indexed fields of its record buffer and
// orders keys part by part.
//
// Key format: the parts one after another, each a flag byte (1: the field is
// NULL, 0: a value follows) and Size - 1 data bytes copied from the record
// buffer's in-memory form of the field. NULL sorts before every value;
// a descending part negates its order (so NULLs come last there). Text
// parts compare with the engine's pinned collation and are read only up to
// their own end, whatever the stored bytes hold.
//
// Not thread-safe: CompareFieldCount changes while a partial-key search runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/record/record_buffer.h"
#include "engine/core/value/field_types.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/stored_text.h"

namespace adl {

class TADLIndexDef;
class TADLFieldDefs;

struct TADLKeyPart {
  int32_t OffsetInKeyBuffer = 0;
  int32_t OffsetInRecordBuffer = 0;
  int32_t FieldNo = 0;
  int32_t Size = 0;  // the field's in-memory size + 1
  TADLBaseFieldType DataType = bftUnknown;
  bool Descending = false;
  bool CaseInsensitive = false;
};

// The bytes of one key, zero-filled: in the object itself up to InlineSize
// bytes (the usual keys, so that each record change allocates nothing for
// its key), on the heap beyond.
class TADLBTreeKey {
public:
  static constexpr std::size_t InlineSize = 64;

  explicit TADLBTreeKey(std::size_t size) : FSize(size) {
    if (size > InlineSize) FHeap.assign(size, 0);
  }
  std::span<uint8_t> Bytes() { return {FSize > InlineSize ? FHeap.data() : FInline.data(), FSize}; }
  operator std::span<const uint8_t>() const {
    return {FSize > InlineSize ? FHeap.data() : FInline.data(), FSize};
  }
  std::size_t size() const { return FSize; }

private:
  std::array<uint8_t, InlineSize> FInline{};
  std::vector<uint8_t> FHeap;
  std::size_t FSize;
};

class TADLBTreeKeyRef {
public:
  int32_t KeySize() const { return FKeySize; }
  uint16_t ReferenceSize() const { return FReferenceSize; }
  void SetReferenceSize(uint16_t value) { FReferenceSize = value; }
  int32_t CompareFieldCount() const { return FCompareFieldCount; }
  void SetCompareFieldCount(int32_t value) { FCompareFieldCount = value; }
  int32_t PartCount() const { return static_cast<int32_t>(Parts.size()); }
  void SetPartCount(int32_t value) { Parts.resize(static_cast<std::size_t>(value)); }

  // One part per column of the index, in column order from offset 0, for
  // the table's field definitions: 20045 without them, 20043 for a column
  // whose field is missing.
  void Assign(const TADLIndexDef& indexDef, const TADLFieldDefs* fieldDefs);
  // Lays the parts out from offset 0 and sets the key size and the compare
  // count (for parts filled in directly).
  void Layout();

  // A zero-filled key buffer.
  std::vector<uint8_t> AllocKeyBuffer() const { return std::vector<uint8_t>(static_cast<std::size_t>(FKeySize), 0); }
  // The key of a record of the layout's table, every byte of keyBuffer
  // written (a NULL part's data zeroed); parts outside the record's bytes
  // raise ERangeError.
  void MakeKeyFromRecordBuffer(const TADLConstRecordView& record, std::span<uint8_t> keyBuffer) const;
  // -1, 0 or 1 over the first CompareFieldCount parts; 30047 for a part of
  // a type that has no order. The common integer key orders by its value
  // alone, here where the callers' searches see it, without the walk over
  // the parts.
  int32_t CompareKeys(std::span<const uint8_t> key1, std::span<const uint8_t> key2) const {
    if (!IsSingleInt32Key()) return CompareParts(key1, key2);
    const int64_t order1 = Int32KeyOrder(key1);
    const int64_t order2 = Int32KeyOrder(key2);
    return (order1 > order2) - (order1 < order2);
  }
  // True when the compared parts are one ascending 32-bit integer part:
  // such keys order as Int32KeyOrder, which CompareKeys and the leaves'
  // searches use.
  bool IsSingleInt32Key() const {
    return FCompareFieldCount >= 1 && Parts.size() == 1 && !Parts[0].Descending && Parts[0].Size == 5 &&
           (Parts[0].DataType == bftSignedInt32 || Parts[0].DataType == bftDate || Parts[0].DataType == bftTime);
  }
  // The order of such a key: its value, NULL below every value.
  static int64_t Int32KeyOrder(std::span<const uint8_t> key) {
    return rtl::ReadLE<uint8_t>(key, 0) != 0 ? INT64_MIN : rtl::ReadLE<int32_t>(key, 1);
  }
  static bool CompareReferences(const uint8_t* reference1, const uint8_t* reference2, int32_t size);
  // The ordinals of keys (KeySize bytes each, back to back) in the order
  // CompareKeys gives them; stable, so equal keys keep their run order.
  std::vector<uint32_t> StableOrder(std::span<const uint8_t> keys) const;

  std::vector<TADLKeyPart> Parts;

private:
  friend class TADLBTreeKeyProbe;
  // From firstPart on: a sort or a search that has ordered the parts before
  // it asks for the rest only.
  int32_t CompareParts(std::span<const uint8_t> key1, std::span<const uint8_t> key2, int32_t firstPart = 0) const;

  int32_t FKeySize = 0;
  uint16_t FReferenceSize = 0;
  int32_t FCompareFieldCount = 0;
};

// A search key prepared for the comparisons of a descent: its leading
// part is read once, a text part measured once, and an entry's text is
// compared with it a word at a time up to their first difference, which
// mostly decides their order without the collator. The key's bytes and
// the layout must outlive the probe.
class TADLBTreeKeyProbe {
public:
  TADLBTreeKeyProbe(const TADLBTreeKeyRef& keyRef, std::span<const uint8_t> key);
  const TADLBTreeKeyRef& KeyRef() const { return FKeyRef; }
  std::span<const uint8_t> Key() const { return FKey; }
  // As KeyRef().CompareKeys(entry, Key()).
  int32_t CompareEntry(std::span<const uint8_t> entry) const;

private:
  enum class TLead : uint8_t { None, Null, WideText, AnsiText, Other };
  // The entry's leading text against the key's, neither NULL.
  template <typename TUnit>
  int32_t CompareLeadingText(const uint8_t* entryData) const;

  const TADLBTreeKeyRef& FKeyRef;
  std::span<const uint8_t> FKey;
  TLead FLead = TLead::None;
  bool FMoreParts = false;
  const TADLKeyPart* FPart = nullptr;  // the leading part
  const uint8_t* FData = nullptr;      // the key's leading data
  // Of a text part: the units it holds, the text's units, and those at its
  // start that weigh alike (rtl::AlikeWeighingUnits).
  uint32_t FCapacity = 0;
  uint32_t FLength = 0;
  uint32_t FAlike = 0;
};

}  // namespace adl
