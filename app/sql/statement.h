// Running one statement on a query, the way every part of the program does:
// the query is closed, its whole SQL text replaced by the statement's lines
// (each line one string of the list, so a value keeps its own line breaks),
// and then opened when the statement gives a result, or run with ExecSQL.
// The shared queries keep neither text nor result across such a call.
//
// The lines are made with the value writer (sql_values.h); the statement
// uses no parameters. Failures of the engine are raised to the caller.
#pragma once

#include <string>
#include <vector>

namespace adl {
class TADLQuery;
}

namespace app {

using TSQLLines = std::vector<std::u16string>;

// Replaces the query's SQL by the lines; the query ends closed.
void SetStatement(adl::TADLQuery& query, const TSQLLines& lines);
// A statement with a result: the query is open on it afterwards.
void OpenStatement(adl::TADLQuery& query, const TSQLLines& lines);
// A statement without a result.
void ExecStatement(adl::TADLQuery& query, const TSQLLines& lines);

}  // namespace app
