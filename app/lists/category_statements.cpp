#include "app/lists/category_statements.h"

#include "app/sql/sql_values.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/field/field.h"

namespace app {

TSQLLines TopCategoriesStatement() {
  return {u"SELECT * FROM Category ",
          u"WHERE (CA_Parent1 = " + QuotedStr(u"") + u") AND (CA_Parent2 = " + QuotedStr(u"") + u") ",
          u"ORDER BY CA_Name"};
}

TSQLLines SecondLevelCategoriesStatement(const std::u16string& topKey) {
  return {u"SELECT * FROM Category ", u"WHERE (CA_Parent1 = " + QuotedStr(topKey) + u") AND ",
          u"(CA_Parent2 = " + QuotedStr(u"") + u") ", u"ORDER BY CA_Name"};
}

TSQLLines ThirdLevelCategoriesStatement(const std::u16string& secondKey) {
  return {u"SELECT * FROM Category ", u"WHERE CA_Parent2 = " + QuotedStr(secondKey) + u" ", u"ORDER BY CA_Name"};
}

TSQLLines InsertCategoryStatement(const std::u16string& key, const std::u16string& name) {
  return {u"INSERT INTO Category ", u"(CA_KEY, CA_Name) ", u"VALUES (", QuotedStr(key) + u", " + QuotedStr(name) + u")"};
}

TSQLLines InsertSubCategoryStatement(const std::u16string& key, const std::u16string& name,
                                     const std::u16string& parent1, const std::u16string& parent2) {
  return {u"INSERT INTO Category ", u"(CA_KEY, CA_Name, CA_Parent1, CA_Parent2) ", u"VALUES (",
          QuotedStr(key) + u", " + QuotedStr(name) + u", ", QuotedStr(parent1) + u", " + QuotedStr(parent2) + u")"};
}

TSQLLines RenameCategoryStatement(const std::u16string& key, const std::u16string& name) {
  return {u"UPDATE Category ", u"SET", u"CA_Name = " + QuotedStr(name) + u" ", u"WHERE CA_KEY = " + QuotedStr(key)};
}

int CountCategoryEntries(adl::TADLQuery& query, const std::u16string& key) {
  OpenStatement(query, {u"SELECT Count(*) AS Anzahl FROM Knowledge ", u"WHERE CA_KEY = " + QuotedStr(key)});
  const int count = query.RecordCount() == 1 ? query.FieldByName(u"Anzahl")->AsInteger() : -1;
  query.Close();
  return count;
}

void MoveEntriesAndDeleteCategory(adl::TADLDatabase& database, adl::TADLQuery& query, const std::u16string& key,
                                  const std::u16string& replacement) {
  database.StartTransaction();
  try {
    ExecStatement(query, {u"UPDATE Knowledge ", u"SET ", u"CA_KEY = " + QuotedStr(replacement) + u" ",
                          u"WHERE CA_KEY = " + QuotedStr(key)});
    ExecStatement(query, {u"DELETE FROM Category ", u"WHERE CA_KEY = " + QuotedStr(key)});
    database.Commit(true);
  } catch (...) {
    if (database.InTransaction()) database.Rollback();
    query.Close();
    throw;
  }
  query.Close();
}

}  // namespace app
