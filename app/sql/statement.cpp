#include "app/sql/statement.h"

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"

namespace app {

void SetStatement(adl::TADLQuery& query, const TSQLLines& lines) {
  if (query.Active()) query.Close();
  // No statement of the program carries parameters: a colon inside a
  // quoted value is text, never a parameter to be asked for.
  query.SetParamCheck(false);
  adl::TADLWideStringList& sql = query.SQL();
  sql.Clear();
  for (const std::u16string& line : lines) sql.Add(line);
}

void OpenStatement(adl::TADLQuery& query, const TSQLLines& lines) {
  SetStatement(query, lines);
  query.Open();
}

void ExecStatement(adl::TADLQuery& query, const TSQLLines& lines) {
  SetStatement(query, lines);
  query.ExecSQL();
}

}  // namespace app
