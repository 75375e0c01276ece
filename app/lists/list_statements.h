// The statements of the main window's two lists: the entries (with their
// category and keywords through LEFT JOINs, optionally their documents) and
// the keywords. Each is built line by line from the request alone; every
// text the user typed is written as a quoted literal (sql_values.h).
//
// The entry list's WHERE has two parts: the quick search on the sorted
// column (Lower(field) LIKE pattern) and the category part decided by the
// category filter: '' the entries without category (through the LEFT JOIN
// this also lists entries whose key names no category), "ALL" none,
// "SEARCH" the full-text lines, any other text that category. A full-text
// request has no quick part and no ORDER BY.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/sql/statement.h"

namespace app {

// The category filter's two named values; any other non-empty text is a key.
inline constexpr std::u16string_view kCatSearchAll = u"ALL";
inline constexpr std::u16string_view kCatSearchFullText = u"SEARCH";
// The field the quick search runs on when no column is sorted.
inline constexpr std::u16string_view kDefaultQuickSearchField = u"KL_Name";

struct TEntryListRequest {
  // The quick-search text, trimmed and in lower case; empty for none.
  std::u16string QuickText;
  // Match the quick text at the start of the field only.
  bool FromStart = false;
  // The sorted column's field (a column or a select-list alias); empty when
  // no column is sorted.
  std::u16string SortField;
  bool Descending = false;
  std::u16string CatSearchKey;
  // The full-text condition lines; non-null for a full-text request.
  const std::vector<std::u16string>* FullTextLines = nullptr;
  // A join to the documents; empty for none.
  std::u16string DocJoin;
};

// "Lower(field) LIKE " + the quoted pattern: text + "%" from the start,
// "%" + text + "%" anywhere.
std::u16string QuickSearchCondition(std::u16string_view field, std::u16string_view text, bool fromStart);

// The entry list. "SEARCH" without a full-text request lists nothing (the
// condition is false); a full-text request without lines has no WHERE and
// lists every entry.
TSQLLines EntryListStatement(const TEntryListRequest& request);

// The keyword list, filtered by the quick text (trimmed, lower case; empty
// for none), ordered by name.
TSQLLines KeywordListStatement(std::u16string_view quickText, bool fromStart, bool descending);

}  // namespace app
