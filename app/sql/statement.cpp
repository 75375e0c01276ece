#include "app/sql/statement.h"

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"

namespace app {

void SetStatement(adl::TADLQuery& query, const TSQLLines& lines) {
  if (query.Active()) query.Close();
  // No statement of the program carries parameters: a colon inside a
  // quoted value is text, never a parameter to be asked for.
  query.SetParamCheck(false);
  // The lines go in as one change: the query looks at its text after every
  // change, and a part of a statement (an open parenthesis with a '?'
  // literal in it) is refused where the whole is not.
  query.SQL().AssignStrings(lines);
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
