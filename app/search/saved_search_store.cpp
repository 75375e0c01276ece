#include "app/search/saved_search_store.h"

#include <utility>
#include <vector>

#include "app/sql/sql_values.h"
#include "app/support/common/record_keys.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/field/field.h"

namespace app {
namespace {

using TColumnValues = std::vector<std::pair<const char16_t*, std::u16string>>;

// The columns an insert and an update both write, in table order, with the
// search's values as SQL text.
TColumnValues ConditionValues(const TSavedSearch& s) {
  return {{u"SE_CAKEY1", QuotedStr(s.CatKey)},
          {u"SE_SUKEY1", QuotedStr(s.KeywordKeys[0])},
          {u"SE_SUKEY2", QuotedStr(s.KeywordKeys[1])},
          {u"SE_SUKEY3", QuotedStr(s.KeywordKeys[2])},
          {u"SE_KLName", QuotedStr(s.KLName)},
          {u"SE_KLInhalt", QuotedStr(s.KLInhalt)},
          {u"SE_KLQuelle", QuotedStr(s.KLQuelle)},
          {u"SE_KLErstellt1", SqlDate(s.Date1)},
          {u"SE_KLErstellt2", SqlDate(s.Date2)},
          {u"SE_KLAdresse", QuotedStr(s.Address)},
          {u"SE_KLEMail", QuotedStr(s.Mail)},
          {u"SE_KLInet", QuotedStr(s.Web)},
          {u"SE_KLHasDocs", SqlInt(s.Docs)},
          {u"SE_DOName", QuotedStr(s.DocName)},
          {u"SE_DODesc", QuotedStr(s.DocDesc)},
          {u"SE_KLErstellt1Value", SqlInt(s.Operator1)},
          {u"SE_KLErstellt2Value", SqlInt(s.Operator2)},
          {u"SE_SUKey1Value", SqlInt(s.KeywordPositions[0])},
          {u"SE_SUKey2Value", SqlInt(s.KeywordPositions[1])},
          {u"SE_SUKey3Value", SqlInt(s.KeywordPositions[2])}};
}

TSQLLines InsertStatement(const std::u16string& key, const TSavedSearch& search, rtl::TDateTime today) {
  TColumnValues values = {{u"SE_KEY", QuotedStr(key)},
                          {u"SE_Name", QuotedStr(search.Name)},
                          {u"SE_Created", SqlDate(today)},
                          {u"SE_LastSaved", SqlDate(today)}};
  for (auto& value : ConditionValues(search)) values.push_back(std::move(value));
  std::u16string columns = u"(";
  for (const auto& [column, value] : values) columns += std::u16string(column) + u", ";
  columns.replace(columns.size() - 2, 2, u") ");
  TSQLLines lines = {u"INSERT INTO Searches ", columns, u"VALUES "};
  for (std::size_t i = 0; i < values.size(); ++i)
    lines.push_back((i == 0 ? u"(" : u"") + values[i].second + (i + 1 == values.size() ? u")" : u", "));
  return lines;
}

TSQLLines UpdateStatement(const std::u16string& key, const TSavedSearch& search, rtl::TDateTime today) {
  // The creation date stays as the first save wrote it.
  TColumnValues values = {{u"SE_Name", QuotedStr(search.Name)}, {u"SE_LastSaved", SqlDate(today)}};
  for (auto& value : ConditionValues(search)) values.push_back(std::move(value));
  TSQLLines lines = {u"UPDATE Searches ", u"SET "};
  for (std::size_t i = 0; i < values.size(); ++i)
    lines.push_back(std::u16string(values[i].first) + u" = " + values[i].second +
                    (i + 1 == values.size() ? u" " : u", "));
  lines.push_back(u"WHERE SE_KEY = " + QuotedStr(key));
  return lines;
}

bool NameTaken(adl::TADLQuery& query, const std::u16string& name) {
  OpenStatement(query, {u"SELECT * FROM Searches ", u"WHERE SE_Name = " + QuotedStr(name)});
  const bool taken = !query.IsEmpty();
  query.Close();
  return taken;
}

}  // namespace

TSaveSearchResult SaveSearch(adl::TADLQuery& query, const TSavedSearch& search, rtl::TDateTime today,
                             std::u16string& key) {
  if (!key.empty()) {
    ExecStatement(query, UpdateStatement(key, search, today));
    const bool updated = query.RowsAffected() > 0;
    query.Close();
    // A search deleted since it was opened is saved anew.
    if (updated) return TSaveSearchResult::Updated;
  }
  if (NameTaken(query, search.Name)) return TSaveSearchResult::NameTaken;
  const std::u16string newKey = support::cf_GetNewKey(u"SE");
  // The generator has reported its failure already.
  if (newKey.empty()) throw rtl::EAbort(u"");
  ExecStatement(query, InsertStatement(newKey, search, today));
  query.Close();
  key = newKey;
  return TSaveSearchResult::Inserted;
}

bool LoadSavedSearch(adl::TADLQuery& query, const std::u16string& key, TSavedSearch& search) {
  OpenStatement(query, {u"SELECT s.*, c.CA_Name AS CAName, u.SU_Name as SUName1, b.SU_Name as SUName2, ",
                        u"g.SU_Name as SUName3 FROM Searches s ",
                        u"LEFT JOIN Category c ON c.CA_KEY = s.SE_CAKEY1 ",
                        u"LEFT JOIN Suchbegriffe u ON u.SU_KEY = s.SE_SUKEY1 ",
                        u"LEFT JOIN Suchbegriffe b ON b.SU_KEY = s.SE_SUKEY2 ",
                        u"LEFT JOIN Suchbegriffe g ON g.SU_KEY = s.SE_SUKEY3 ",
                        u"WHERE s.SE_KEY = " + QuotedStr(key)});
  if (query.RecordCount() != 1) {
    query.Close();
    return false;
  }
  const auto text = [&](const char16_t* field) { return query.FieldByName(field)->AsString(); };
  const auto number = [&](const char16_t* field) { return query.FieldByName(field)->AsInteger(); };
  const auto date = [&](const char16_t* field) { return query.FieldByName(field)->AsDateTime(); };
  TSavedSearch s;
  s.Name = text(u"SE_Name");
  s.CatKey = text(u"SE_CAKEY1");
  s.KeywordKeys = {text(u"SE_SUKEY1"), text(u"SE_SUKEY2"), text(u"SE_SUKEY3")};
  s.KeywordPositions = {number(u"SE_SUKey1Value"), number(u"SE_SUKey2Value"), number(u"SE_SUKey3Value")};
  s.KLName = text(u"SE_KLName");
  s.KLInhalt = text(u"SE_KLInhalt");
  s.KLQuelle = text(u"SE_KLQuelle");
  s.Date1 = date(u"SE_KLErstellt1");
  s.Date2 = date(u"SE_KLErstellt2");
  s.Operator1 = number(u"SE_KLErstellt1Value");
  s.Operator2 = number(u"SE_KLErstellt2Value");
  s.Address = text(u"SE_KLAdresse");
  s.Mail = text(u"SE_KLEMail");
  s.Web = text(u"SE_KLInet");
  s.Docs = number(u"SE_KLHasDocs");
  s.DocName = text(u"SE_DOName");
  s.DocDesc = text(u"SE_DODesc");
  query.Close();
  search = std::move(s);
  return true;
}

TSQLLines SavedSearchesStatement() { return {u"SELECT SE_Name, SE_KEY FROM Searches ", u"ORDER BY SE_Name"}; }

void DeleteSavedSearch(adl::TADLQuery& query, const std::u16string& key) {
  ExecStatement(query, {u"DELETE FROM SEARCHES ", u"WHERE SE_KEY = " + QuotedStr(key)});
  query.Close();
}

}  // namespace app
