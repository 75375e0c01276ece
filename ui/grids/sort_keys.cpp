/*
 * Turns column values into comparable keys, sorts record numbers by them, and finds records again
 * by their bookmarks. Texts and bookmarks lie end to end in one string per object and are reached
 * by offset, so the string may grow while records are added. A record is known by its place in the
 * order of adding, so keys and bookmarks must be added in the same order for their indexes to
 * agree.
 */
#include "ui/grids/sort_keys.h"

#include <algorithm>
#include <numeric>

#include "rtl/db/field/field.h"
#include "rtl/text/text_case.h"

namespace ui {

void TSortKeys::Reserve(std::size_t records) {
  FEntries.reserve(records);
  // Short Latin texts take about 20 key bytes.
  FTextKeys.reserve(records * 24);
}

// A NULL or missing field still gets an entry, left at kNull, so that entry numbers stay equal to
// record numbers.
void TSortKeys::Add(rtl::TField* field) {
  TEntry entry;
  if (field != nullptr && !field->IsNull()) {
    entry.Kind = kNumber;
    switch (field->DataType()) {
      case rtl::ftSmallint: case rtl::ftInteger: case rtl::ftWord: case rtl::ftAutoInc:
      case rtl::ftLargeint:
        entry.Number = static_cast<double>(field->AsLargeInt());
        break;
      case rtl::ftFloat: case rtl::ftCurrency: case rtl::ftBCD:
        entry.Number = field->AsFloat();
        break;
      case rtl::ftDate: case rtl::ftTime: case rtl::ftDateTime:
        entry.Number = field->AsDateTime();
        break;
      case rtl::ftBoolean:
        entry.Number = field->AsBoolean() ? 1 : 0;
        break;
      default: {
        entry.Kind = kText;
        // The offset is taken before the key is appended and the length is the growth: 12 bytes
        // added to 20 give offset 20, length 12.
        entry.Offset = static_cast<uint32_t>(FTextKeys.size());
        rtl::AppendWideSortKey(field->AsString(), FTextKeys);
        entry.Length = static_cast<uint32_t>(FTextKeys.size()) - entry.Offset;
      }
    }
  }
  FEntries.push_back(entry);
}

int TSortKeys::Compare(std::size_t a, std::size_t b) const {
  const TEntry& x = FEntries[a];
  const TEntry& y = FEntries[b];
  // Two NULLs give 0; NULL against a value gives 0 - 1 = -1, so it comes first ascending and last
  // descending.
  if (x.Kind == kNull || y.Kind == kNull) return int(y.Kind == kNull) - int(x.Kind == kNull);
  if (x.Kind == kText && y.Kind == kText) {
    return std::string_view(FTextKeys).substr(x.Offset, x.Length).compare(
        std::string_view(FTextKeys).substr(y.Offset, y.Length));
  }
  return x.Number < y.Number ? -1 : (x.Number > y.Number ? 1 : 0);
}

std::vector<int> TSortKeys::StablePermutation(bool descending) const {
  std::vector<int> order(FEntries.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    // Values 5, 7, 5 give 0, 2, 1 ascending and 1, 0, 2 descending.
    const int c = Compare(std::size_t(x), std::size_t(y));
    return descending ? c > 0 : c < 0;
  });
  return order;
}

TRecordBookmarks& TRecordBookmarks::operator=(TRecordBookmarks&& other) noexcept {
  FBytes = std::move(other.FBytes);
  FEnds = std::move(other.FEnds);
  FRecordOf.clear();
  FIndexed = false;
  other.Clear();
  return *this;
}

void TRecordBookmarks::Reserve(std::size_t records, std::size_t bookmarkSize) {
  FBytes.reserve(records * bookmarkSize);
  FEnds.reserve(records);
}

void TRecordBookmarks::Add(const rtl::TBookmark& bookmark) {
  FBytes.append(reinterpret_cast<const char*>(bookmark.data()), bookmark.size());
  FEnds.push_back(static_cast<uint32_t>(FBytes.size()));
  FIndexed = false;
}

void TRecordBookmarks::Clear() {
  FBytes.clear();
  FEnds.clear();
  FRecordOf.clear();
  FIndexed = false;
}

// Ends alone delimit the records: with ends 4 and 9, record 1 starts at 4 and has 5 bytes. The
// record must exist.
std::string_view TRecordBookmarks::Bytes(std::size_t record) const {
  const uint32_t begin = record == 0 ? 0 : FEnds[record - 1];
  return std::string_view(FBytes).substr(begin, FEnds[record] - begin);
}

rtl::TBookmark TRecordBookmarks::Bookmark(std::size_t record) const {
  const std::string_view bytes = Bytes(record);
  return rtl::TBookmark(bytes.begin(), bytes.end());
}

int TRecordBookmarks::Find(const rtl::TBookmark& bookmark, int hint) const {
  const std::string_view bytes(reinterpret_cast<const char*>(bookmark.data()), bookmark.size());
  if (hint >= 0 && std::size_t(hint) < FEnds.size() && Bytes(std::size_t(hint)) == bytes) return hint;
  if (!FIndexed) {
    FRecordOf.clear();
    FRecordOf.reserve(FEnds.size());
    // emplace keeps the first entry, so of equal bookmarks the lowest record is found, unless the
    // hint named a later one.
    for (std::size_t r = 0; r < FEnds.size(); ++r) FRecordOf.emplace(Bytes(r), int(r));
    FIndexed = true;
  }
  const auto found = FRecordOf.find(bytes);
  return found != FRecordOf.end() ? found->second : -1;
}

}  // namespace ui
