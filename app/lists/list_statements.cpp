#include "app/lists/list_statements.h"

#include "app/sql/sql_values.h"

namespace app {
namespace {

// A condition no row satisfies: the full-text row before any full-text
// search has run.
constexpr std::u16string_view kNoRow = u"k.KL_KEY IS NULL";

std::u16string CategoryPart(const TEntryListRequest& request) {
  const std::u16string& key = request.CatSearchKey;
  if (key.empty()) return u"c.CA_KEY = " + QuotedStr(u"");
  if (key == kCatSearchAll) return {};
  if (key != kCatSearchFullText) return u"c.CA_KEY = " + QuotedStr(key);
  // A full-text search without conditions lists every entry.
  if (request.FullTextLines == nullptr) return std::u16string(kNoRow);
  std::u16string joined;
  for (const std::u16string& line : *request.FullTextLines) {
    if (!joined.empty()) joined += u"\r\n";
    joined += line;
  }
  return joined;
}

}  // namespace

std::u16string QuickSearchCondition(std::u16string_view field, std::u16string_view text, bool fromStart) {
  return u"Lower(" + std::u16string(field) + u") LIKE " + LikePattern(text, !fromStart, true);
}

TSQLLines EntryListStatement(const TEntryListRequest& request) {
  TSQLLines lines = {u"SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, "};
  if (!request.DocJoin.empty()) {
    lines.push_back(
        u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, d.DO_KEY, d.DO_Name, d.DO_Desc FROM Knowledge k ");
    lines.push_back(request.DocJoin);
  } else {
    lines.push_back(u"t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS DO_Desc "
                    u"FROM Knowledge k ");
  }
  lines.insert(lines.end(), {u"LEFT JOIN Category c ON c.CA_KEY = k.CA_KEY ",
                             u"LEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 ",
                             u"LEFT JOIN Suchbegriffe s ON s.SU_KEY = k.SU_KEY2 ",
                             u"LEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 "});
  const bool fullText = request.FullTextLines != nullptr;
  std::u16string quick;
  if (!fullText && !request.QuickText.empty()) {
    const std::u16string_view field =
        request.SortField.empty() ? kDefaultQuickSearchField : std::u16string_view(request.SortField);
    quick = QuickSearchCondition(field, request.QuickText, request.FromStart);
  }
  const std::u16string category = CategoryPart(request);
  if (!quick.empty() && !category.empty()) {
    lines.push_back(u"WHERE (" + quick + u") AND (" + category + u")");
  } else if (!quick.empty() || !category.empty()) {
    lines.push_back(u"WHERE " + quick + category);
  }
  if (!request.SortField.empty())
    lines.push_back(u"ORDER BY " + request.SortField + (request.Descending ? u" DESC" : u""));
  return lines;
}

TSQLLines KeywordListStatement(std::u16string_view quickText, bool fromStart, bool descending) {
  TSQLLines lines = {u"SELECT * FROM Suchbegriffe "};
  if (!quickText.empty()) lines.push_back(u"WHERE " + QuickSearchCondition(u"SU_Name", quickText, fromStart));
  lines.push_back(descending ? u"ORDER BY SU_Name DESC" : u"ORDER BY SU_Name");
  return lines;
}

}  // namespace app
