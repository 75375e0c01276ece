// Local sorting of a grid's rows: one value per record, compared the way
// the engine orders them (texts by the runtime's ICU collation, through
// their collation keys computed once per record; numbers, dates and
// Booleans by value), NULL before every value; the permutation is stable,
// so equal values keep the dataset's order. Keys and bookmarks are kept in
// one block each, so that a sort of many records allocates little.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/db/dataset/data_set.h"

namespace rtl {
class TField;
}

namespace ui {

// The sort keys of a column, one per record in the order added.
class TSortKeys {
public:
  void Reserve(std::size_t records);
  // The current value of `field`; nullptr adds a NULL.
  void Add(rtl::TField* field);
  std::size_t Count() const { return FEntries.size(); }
  // < 0, 0 or > 0 as record a's value orders before, with or after b's.
  int Compare(std::size_t a, std::size_t b) const;
  // Display row -> record index; descending reverses the comparison only,
  // so ties keep their order in both directions.
  std::vector<int> StablePermutation(bool descending) const;

private:
  enum TKeyKind : uint8_t { kNull, kNumber, kText };
  struct TEntry {
    TKeyKind Kind = kNull;
    double Number = 0;
    uint32_t Offset = 0;  // of a text's collation key in FTextKeys
    uint32_t Length = 0;
  };
  std::vector<TEntry> FEntries;
  std::string FTextKeys;
};

// The bookmarks of the records in the order added, found by their bytes.
class TRecordBookmarks {
public:
  TRecordBookmarks() = default;
  // The index points into the bytes, so a move leaves it to be built anew.
  TRecordBookmarks(TRecordBookmarks&& other) noexcept { *this = std::move(other); }
  TRecordBookmarks& operator=(TRecordBookmarks&& other) noexcept;
  void Reserve(std::size_t records, std::size_t bookmarkSize);
  void Add(const rtl::TBookmark& bookmark);
  void Clear();
  std::size_t Count() const { return FEnds.size(); }
  rtl::TBookmark Bookmark(std::size_t record) const;
  // The record index of `bookmark`; -1 when none. The record `hint` is
  // tried first (a dataset's record number is a good guess), which spares
  // building the index.
  int Find(const rtl::TBookmark& bookmark, int hint = -1) const;

private:
  std::string_view Bytes(std::size_t record) const;

  std::string FBytes;
  std::vector<uint32_t> FEnds;  // record index -> end of its bytes
  // Into FBytes; built when first asked after an Add.
  mutable std::unordered_map<std::string_view, int> FRecordOf;
  mutable bool FIndexed = false;
};

}  // namespace ui
