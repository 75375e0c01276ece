#include "engine/table/btree/key_ref.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_id.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/stored_text.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

template <typename T>
int32_t Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <typename T>
int32_t CompareAs(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return Order(rtl::ReadLE<T>(a, 0), rtl::ReadLE<T>(b, 0));
}

// Text up to its terminator or the end of the part, whichever comes first.
std::string_view AnsiText(std::span<const uint8_t> data) {
  const auto* begin = reinterpret_cast<const char*>(data.data());
  return {begin, static_cast<std::size_t>(std::find(data.begin(), data.end(), 0) - data.begin())};
}

// Wide text up to its terminator or the end of the part, read where it lies
// and measured four units a word: a key search compares keys at every node
// it passes.
rtl::TStoredText WideText(std::span<const uint8_t> data) {
  constexpr uint64_t LowBits = 0x0001000100010001ull;
  constexpr uint64_t HighBits = 0x8000800080008000ull;
  const std::size_t units = data.size() / 2;
  std::size_t length = 0;
  for (; length + 4 <= units; length += 4) {
    const auto word = rtl::GetLE<uint64_t>(data.data() + 2 * length);
    // The lowest flagged unit is the first zero one: a borrow runs upward
    // only from a zero unit.
    const uint64_t zero = (word - LowBits) & ~word & HighBits;
    if (zero != 0) return {data.data(), length + static_cast<std::size_t>(std::countr_zero(zero)) / 16, true};
  }
  while (length < units && (data[2 * length] | data[2 * length + 1]) != 0) ++length;
  return {data.data(), length, true};
}

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int32_t CompareData(const TADLKeyPart& part, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  switch (part.DataType) {
    case bftChar:
    case bftVarchar:
    case bftClob:
      return Sign(part.CaseInsensitive ? rtl::AnsiCompareText(AnsiText(a), AnsiText(b))
                                       : rtl::AnsiCompareStr(AnsiText(a), AnsiText(b)));
    case bftWideChar:
    case bftWideVarchar:
    case bftWideClob:
      return Sign(rtl::CompareStoredTexts(WideText(a), WideText(b), !part.CaseInsensitive));
    case bftSignedInt8: return CompareAs<int8_t>(a, b);
    case bftSignedInt16: return CompareAs<int16_t>(a, b);
    case bftSignedInt32:
    case bftDate:
    case bftTime: return CompareAs<int32_t>(a, b);
    case bftSignedInt64: return CompareAs<int64_t>(a, b);
    case bftUnsignedInt8: return CompareAs<uint8_t>(a, b);
    case bftUnsignedInt16: return CompareAs<uint16_t>(a, b);
    case bftUnsignedInt32: return CompareAs<uint32_t>(a, b);
    case bftSingle: return CompareAs<float>(a, b);
    case bftDouble:
    case bftCurrency: return CompareAs<double>(a, b);
    case bftExtended: return Order(rtl::ReadExtended(a, 0), rtl::ReadExtended(b, 0));
    case bftDateTime: {
      int32_t first = CompareAs<int32_t>(a, b);
      return first != 0 ? first : CompareAs<int32_t>(a.subspan(4), b.subspan(4));
    }
    case bftLogical: return Order(rtl::ReadLE<uint16_t>(a, 0) != 0, rtl::ReadLE<uint16_t>(b, 0) != 0);
    default:
      throw EADLException(30047, msg::SUnknownDataType, {BaseFieldTypeToSQLName(part.DataType)});
  }
}

// Keys that lead with a text part, the usual order of a list.
bool LeadsWithText(const TADLBTreeKeyRef& keyRef) {
  return keyRef.PartCount() >= 1 && keyRef.CompareFieldCount() >= 1 && IsCharacterFieldType(keyRef.Parts[0].DataType);
}

// Sorts the runs of `entries` whose order their prefixes leave open:
// every entry whose prefix ends early goes with all those whose prefixes
// begin as its does, and an entry with a whole prefix with those of an
// equal one. Such runs nest or lie apart; each overlapping set is sorted
// again by `before` (the whole comparison).
template <typename TEntry, typename PrefixOf, typename Before>
void SortUndecidedRuns(std::vector<TEntry>& entries, PrefixOf&& prefixOf, Before&& before) {
  constexpr int Bits = rtl::CollationPrefixPlaceBits;
  constexpr int Places = 64 / Bits;  // as many as fill the word
  const std::size_t count = entries.size();
  // +1 where a run starts, -1 behind its end.
  std::vector<int32_t> runs(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t prefix = prefixOf(entries[i]);
    const int filled = prefix == 0 ? 0 : Places - std::countr_zero(prefix) / Bits;
    if (filled == Places) {
      if (i + 1 < count && entries[i + 1].Order == entries[i].Order) {
        ++runs[i];
        --runs[i + 2];
      }
      continue;
    }
    // The entries whose orders agree with this one's above its empty places.
    const int shift = Bits * (Places - filled);
    const uint64_t high = entries[i].Order >> shift;
    const auto first = std::partition_point(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i),
                                            [&](const TEntry& e) { return (e.Order >> shift) < high; });
    const auto last = std::partition_point(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                                           [&](const TEntry& e) { return (e.Order >> shift) == high; });
    if (last - first < 2) continue;
    ++runs[static_cast<std::size_t>(first - entries.begin())];
    --runs[static_cast<std::size_t>(last - entries.begin())];
  }
  int32_t open = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= count; ++i) {
    if (open == 0) start = i;
    open += runs[i];
    if (open == 0 && i > start)
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.begin() + static_cast<std::ptrdiff_t>(i),
                before);
  }
}

// The order CompareKeys gives keys that lead with a text part (NULL first,
// then the collation of the texts up to their terminators; reversed when
// descending; the parts after it by `orderRest`), stable. The texts are
// measured once, and their collation prefixes, sorted as numbers, place
// most keys; only the runs of keys whose prefixes cannot tell them apart
// are compared whole.
template <typename OrderRest>
void SortByLeadingText(const TADLBTreeKeyRef& keyRef, std::span<const uint8_t> keys, std::vector<uint32_t>& order,
                       OrderRest&& orderRest) {
  const TADLKeyPart& part = keyRef.Parts[0];
  const bool wide = IsWideStringFieldType(part.DataType);
  const bool caseSensitive = !part.CaseInsensitive;
  const bool descending = part.Descending;
  const bool onlyText = keyRef.PartCount() == 1 || keyRef.CompareFieldCount() == 1;
  const auto keySize = static_cast<std::size_t>(keyRef.KeySize());
  const std::size_t dataSize = static_cast<std::size_t>(part.Size - 1);
  // Each key's text where it lies, measured, and its prefix.
  struct TKeyText {
    const uint8_t* Data;
    uint64_t Prefix;
    uint32_t Length;
  };
  // A key with a text: its prefix as a number that orders as the texts
  // (complemented when descending) and its ordinal.
  struct TEntry {
    uint64_t Order;
    uint32_t Ordinal;
  };
  std::vector<TKeyText> texts(order.size());
  std::vector<TEntry> entries;
  entries.reserve(order.size());
  std::vector<uint32_t> nulls;
  for (uint32_t i = 0; i < order.size(); ++i) {
    const uint8_t* key = keys.data() + i * keySize + part.OffsetInKeyBuffer;
    if (key[0] != 0) {
      nulls.push_back(i);
      continue;
    }
    const std::span<const uint8_t> data(key + 1, dataSize);
    const std::size_t length = wide ? WideText(data).Length : AnsiText(data).size();
    const uint64_t prefix = rtl::CollationPrefix({data.data(), length, wide});
    texts[i] = {data.data(), prefix, static_cast<uint32_t>(length)};
    entries.push_back({descending ? ~prefix : prefix, i});
  }
  std::sort(entries.begin(), entries.end(), [](const TEntry& x, const TEntry& y) {
    return x.Order != y.Order ? x.Order < y.Order : x.Ordinal < y.Ordinal;
  });
  // Equal texts, and equal NULLs, go by the other parts, then by ordinal.
  const auto restBefore = [&](uint32_t x, uint32_t y) {
    const int32_t rest = onlyText ? 0 : orderRest(x, y);
    return rest != 0 ? rest < 0 : x < y;
  };
  SortUndecidedRuns(
      entries, [&](const TEntry& entry) { return texts[entry.Ordinal].Prefix; },
      [&](const TEntry& x, const TEntry& y) {
        const TKeyText& a = texts[x.Ordinal];
        const TKeyText& b = texts[y.Ordinal];
        int result = rtl::CompareCollationPrefixes(a.Prefix, b.Prefix);
        if (result == 0)
          result = rtl::CompareStoredTexts({a.Data, a.Length, wide}, {b.Data, b.Length, wide}, caseSensitive);
        if (result != 0) return (descending ? -result : result) < 0;
        return restBefore(x.Ordinal, y.Ordinal);
      });
  if (!onlyText) std::sort(nulls.begin(), nulls.end(), restBefore);
  // NULL sorts before every text, after it when descending.
  auto at = order.begin();
  if (!descending) at = std::copy(nulls.begin(), nulls.end(), at);
  for (const TEntry& entry : entries) *at++ = entry.Ordinal;
  if (descending) std::copy(nulls.begin(), nulls.end(), at);
}

}  // namespace

void TADLBTreeKeyRef::Assign(const TADLIndexDef& indexDef, const TADLFieldDefs* fieldDefs) {
  if (fieldDefs == nullptr) throw EADLException(20045, msg::SPointerIsNil);
  std::vector<TADLKeyPart> parts;
  for (int32_t i = 0; i < indexDef.ColumnCount(); ++i) {
    const TADLIndexColumn& column = indexDef.GetIndexColumn(i);
    int32_t fieldNo = fieldDefs->GetDefNumberByName(column.FieldName());
    if (fieldNo < 0) throw EADLException(20043, msg::SCannotFindIndexField, {column.FieldName()});
    const TADLFieldDef* field = fieldDefs->GetDef(fieldNo);
    TADLKeyPart part;
    part.OffsetInRecordBuffer = field->MemoryOffset();
    part.FieldNo = fieldNo;
    part.Size = field->MemoryDataSize() + 1;
    part.DataType = field->BaseFieldType();
    part.Descending = column.Descending();
    part.CaseInsensitive = column.CaseInsensitive();
    parts.push_back(part);
  }
  Parts = std::move(parts);
  Layout();
}

void TADLBTreeKeyRef::Layout() {
  FKeySize = 0;
  for (TADLKeyPart& part : Parts) {
    part.OffsetInKeyBuffer = FKeySize;
    FKeySize += part.Size;
  }
  FCompareFieldCount = PartCount();
}

void TADLBTreeKeyRef::MakeKeyFromRecordBuffer(const TADLConstRecordView& record, std::span<uint8_t> keyBuffer) const {
  for (const TADLKeyPart& part : Parts) {
    std::span<uint8_t> key = keyBuffer.subspan(static_cast<std::size_t>(part.OffsetInKeyBuffer), part.Size);
    if (record.IsFieldNull(part.FieldNo)) {
      key[0] = 1;
      std::memset(key.data() + 1, 0, static_cast<std::size_t>(part.Size - 1));
      continue;
    }
    key[0] = 0;
    std::span<const uint8_t> bytes = record.Bytes();
    if (part.OffsetInRecordBuffer < 0 || static_cast<std::size_t>(part.OffsetInRecordBuffer) + part.Size - 1 > bytes.size())
      rtl::RaiseRangeError();
    std::memcpy(key.data() + 1, bytes.data() + part.OffsetInRecordBuffer, static_cast<std::size_t>(part.Size - 1));
  }
}

int32_t TADLBTreeKeyRef::CompareParts(std::span<const uint8_t> key1, std::span<const uint8_t> key2,
                                      int32_t firstPart) const {
  int32_t count = std::min(FCompareFieldCount, PartCount());
  for (int32_t i = firstPart; i < count; ++i) {
    const TADLKeyPart& part = Parts[i];
    std::span<const uint8_t> a = key1.subspan(static_cast<std::size_t>(part.OffsetInKeyBuffer), part.Size);
    std::span<const uint8_t> b = key2.subspan(static_cast<std::size_t>(part.OffsetInKeyBuffer), part.Size);
    int32_t result;
    if (a[0] != 0 || b[0] != 0)
      result = a[0] != 0 && b[0] != 0 ? 0 : (a[0] != 0 ? -1 : 1);
    else
      result = CompareData(part, a.subspan(1), b.subspan(1));
    if (part.Descending) result = -result;
    if (result != 0) return result;
  }
  return 0;
}

std::vector<uint32_t> TADLBTreeKeyRef::StableOrder(std::span<const uint8_t> keys) const {
  const auto keySize = static_cast<std::size_t>(FKeySize);
  std::vector<uint32_t> order(keySize > 0 ? keys.size() / keySize : 0);
  std::iota(order.begin(), order.end(), 0u);
  auto keyAt = [&](uint32_t ordinal) { return keys.subspan(ordinal * keySize, keySize); };
  if (IsSingleInt32Key()) {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return Int32KeyOrder(keyAt(a)) < Int32KeyOrder(keyAt(b)); });
  } else if (LeadsWithText(*this)) {
    SortByLeadingText(*this, keys, order, [&](uint32_t a, uint32_t b) { return CompareParts(keyAt(a), keyAt(b), 1); });
  } else {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return CompareKeys(keyAt(a), keyAt(b)) < 0; });
  }
  return order;
}

TADLBTreeKeyProbe::TADLBTreeKeyProbe(const TADLBTreeKeyRef& keyRef, std::span<const uint8_t> key)
    : FKeyRef(keyRef), FKey(key) {
  const int32_t count = std::min(keyRef.CompareFieldCount(), keyRef.PartCount());
  if (count == 0) return;
  FPart = &keyRef.Parts[0];
  FMoreParts = count > 1;
  const std::span<const uint8_t> lead = key.subspan(static_cast<std::size_t>(FPart->OffsetInKeyBuffer), FPart->Size);
  FData = lead.data() + 1;
  const std::span<const uint8_t> data = lead.subspan(1);
  const bool wide = IsWideStringFieldType(FPart->DataType);
  if (lead[0] != 0) {
    FLead = TLead::Null;
  } else if (!IsCharacterFieldType(FPart->DataType)) {
    FLead = TLead::Other;
  } else {
    FLead = wide ? TLead::WideText : TLead::AnsiText;
    const rtl::TStoredText text = wide ? WideText(data) : rtl::TStoredText{data.data(), AnsiText(data).size(), false};
    FCapacity = static_cast<uint32_t>(data.size() / (wide ? 2 : 1));
    FLength = static_cast<uint32_t>(text.Length);
    FAlike = static_cast<uint32_t>(rtl::AlikeWeighingUnits(text));
  }
}

int32_t TADLBTreeKeyProbe::CompareEntry(std::span<const uint8_t> entry) const {
  if (FLead == TLead::None) return 0;
  const uint8_t* lead = entry.data() + FPart->OffsetInKeyBuffer;
  int32_t result;
  if (lead[0] != 0) {
    result = FLead == TLead::Null ? 0 : -1;
  } else {
    switch (FLead) {
      case TLead::Null: result = 1; break;
      case TLead::WideText: result = CompareLeadingText<uint16_t>(lead + 1); break;
      case TLead::AnsiText: result = CompareLeadingText<uint8_t>(lead + 1); break;
      default: {
        const auto size = static_cast<std::size_t>(FPart->Size - 1);
        result = CompareData(*FPart, {lead + 1, size}, {FData, size});
      }
    }
  }
  if (FPart->Descending) result = -result;
  if (result != 0 || !FMoreParts) return result;
  return FKeyRef.CompareParts(entry, FKey, 1);
}

// The entry's text against the key's, both read where they lie: equal
// words are passed, and at the first unit where they differ the two units
// and the ones after them mostly tell the order (when only alike-weighing
// units come before); the collator is asked for the rest.
template <typename TUnit>
int32_t TADLBTreeKeyProbe::CompareLeadingText(const uint8_t* entryData) const {
  constexpr std::size_t UnitBytes = sizeof(TUnit);
  constexpr std::size_t PerWord = sizeof(uint64_t) / UnitBytes;
  const std::size_t capacity = FCapacity;
  const auto unit = [](const uint8_t* data, std::size_t i) -> unsigned { return rtl::GetLE<TUnit>(data + i * UnitBytes); };
  // The first unit where they differ; past the key's end (its terminator
  // matched) or the part's, the texts are equal.
  std::size_t at = capacity;
  std::size_t i = 0;
  for (; i + PerWord <= capacity; i += PerWord) {
    const uint64_t differ = rtl::GetLE<uint64_t>(entryData + i * UnitBytes) ^ rtl::GetLE<uint64_t>(FData + i * UnitBytes);
    if (differ != 0) {
      at = i + static_cast<std::size_t>(std::countr_zero(differ)) / (8 * UnitBytes);
      break;
    }
    if (i + PerWord > FLength) return 0;
  }
  if (at == capacity) {
    for (; i < capacity && unit(entryData, i) == unit(FData, i); ++i)
      if (i >= FLength) return 0;
    at = i;
  }
  if (at >= capacity || at > FLength) return 0;
  if (at <= FAlike) {
    // The entry's units past its terminator are never read as its own:
    // the one at `at` is its terminator at the latest.
    const unsigned x = unit(entryData, at);
    const unsigned nextX = x != 0 && at + 1 < capacity ? unit(entryData, at + 1) : 0;
    const unsigned y = at < FLength ? unit(FData, at) : 0;
    const unsigned nextY = at + 1 < FLength ? unit(FData, at + 1) : 0;
    const int order = rtl::CollateAtFirstDifference(x, nextX, y, nextY);
    if (order != 0) return order;
  }
  constexpr bool Wide = UnitBytes == 2;
  const std::span<const uint8_t> entry(entryData, capacity * UnitBytes);
  const rtl::TStoredText entryText = Wide ? WideText(entry) : rtl::TStoredText{entryData, AnsiText(entry).size(), false};
  return Sign(rtl::CompareStoredTexts(entryText, {FData, FLength, Wide}, !FPart->CaseInsensitive));
}

bool TADLBTreeKeyRef::CompareReferences(const uint8_t* reference1, const uint8_t* reference2, int32_t size) {
  // A leaf's reference is a record id: two loads, not a call of memcmp.
  if (static_cast<std::size_t>(size) == TADLRecordID::StoredSize) {
    uint32_t page1, page2;
    uint16_t item1, item2;
    std::memcpy(&page1, reference1, sizeof page1);
    std::memcpy(&page2, reference2, sizeof page2);
    std::memcpy(&item1, reference1 + sizeof page1, sizeof item1);
    std::memcpy(&item2, reference2 + sizeof page2, sizeof item2);
    return page1 == page2 && item1 == item2;
  }
  return std::memcmp(reference1, reference2, static_cast<std::size_t>(size)) == 0;
}

}  // namespace adl
