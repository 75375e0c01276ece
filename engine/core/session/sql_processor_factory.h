// How a session runs SQL: the SQL layer, above the storage layer that
// implements sessions, registers its TADLSQLProcessorFactory in the services
// registry (services/registry.h) at engine start, and the things a session
// runs through it are built here: the cursor of a view, the definition of a
// new view, and stored views made again after their tables were rebuilt.
//
// The calls may come from any thread. Without a registered factory no query
// runs: a view yields no cursor (12574) and a new view no tables (12570).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

class TADLBaseSession;
class TADLCursor;
class TADLQuery;
class TADLSQLProcessor;
class TADLViewDef;
class TADLWideStringList;

// The service the SQL layer registers.
class TADLSQLProcessorFactory {
public:
  virtual ~TADLSQLProcessorFactory() = default;
  // A new executor for session, serving query (nullptr for a view or a new
  // view's definition), with the session's CaseInsensitive and its database
  // parameters (SetDatabaseParams).
  virtual std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession& session, TADLQuery* query) const = 0;
};

// The open result cursor of the view's query, marked as the view
// (IsView, IsViewWithCheckOption, ViewName, Comment, ViewSelect), its
// visible fields renamed to the view's column names in order and
// ViewColumns those names joined by ","; TableName and Session set. 12574
// "Error - cannot create view '%s'. Invalid SQL statement - no cursor
// returned: \r\n%s" when the query yields no cursor.
std::unique_ptr<TADLCursor> OpenViewCursor(TADLBaseSession& session, const TADLViewDef& view,
                                           std::u16string_view tableName);

// Runs selectStatement to learn what it reads and returns the definition
// of the view: 12570 when it reads no table or view, 12577 when columns
// names more columns than the query returns (fewer are accepted).
std::unique_ptr<TADLViewDef> CreateViewDef(TADLBaseSession& session, std::u16string_view viewName,
                                           std::u16string_view selectStatement, const TADLWideStringList* columns,
                                           bool withCheckOption, std::u16string_view comment);

// Stores each of views in session again (its text, columns, check option
// and comment), a view only after those of views it reads, so that each
// compiles against what it reads. Answers a line "Cannot create view '%s'
// due to error: %s" and CR LF for each view that failed (a view reading
// one fails too); empty when all came back.
std::u16string RecreateViews(TADLBaseSession& session, const std::vector<std::unique_ptr<TADLViewDef>>& views);

}  // namespace adl
