#include "engine/core/session/sql_processor_factory.h"

#include "engine/core/error/exception.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

// A prepared executor for sqlStatement; nullptr without a registered factory.
std::unique_ptr<TADLSQLProcessor> CreateSessionSQLProcessor(TADLBaseSession& session,
                                                            std::u16string_view sqlStatement) {
  const TADLSQLProcessorFactory* factory = TADLServices::Find<TADLSQLProcessorFactory>();
  std::unique_ptr<TADLSQLProcessor> processor = factory ? factory->CreateSQLProcessor(session, nullptr) : nullptr;
  if (processor) {
    processor->SetRequestLive(true);
    processor->SetInMemory(session.InMemory());
    processor->PrepareStatement(sqlStatement);
  }
  return processor;
}

}  // namespace

std::unique_ptr<TADLCursor> OpenViewCursor(TADLBaseSession& session, const TADLViewDef& view,
                                           std::u16string_view tableName) {
  std::unique_ptr<TADLSQLProcessor> processor = CreateSessionSQLProcessor(session, view.SelectStatement());
  if (!processor || processor->OpenQuery(nullptr) == nullptr)
    throw EADLException(12574, msg::SViewNoCursorReturned, {tableName, view.SelectStatement()});
  std::unique_ptr<TADLCursor> cursor = processor->ResetRootAOCursorInResultDataset();
  TADLCursorView& cursorView = cursor->View();
  cursorView.IsView = true;
  cursorView.IsViewWithCheckOption = view.WithCheckOption();
  cursorView.ViewName = view.Name();
  cursorView.ViewSelect = view.SelectStatement();
  cursor->SetComment(view.Comment());
  std::u16string columns;
  const TADLObjectNameArray& names = view.ColumnNames();
  TADLFieldDefs* visible = cursor->EditVisibleFieldDefs();
  for (int32_t i = 0; i < names.Count(); ++i) {
    const std::u16string name = names.GetString(i);
    if (i > 0) columns += u",";
    columns += name;
    if (visible != nullptr && i < visible->Count()) visible->GetDef(i)->SetName(name);
  }
  cursorView.ViewColumns = columns;
  cursor->SetTableName(tableName);
  cursor->SetSession(&session);
  return cursor;
}

std::unique_ptr<TADLViewDef> CreateViewDef(TADLBaseSession& session, std::u16string_view viewName,
                                           std::u16string_view selectStatement, const TADLWideStringList* columns,
                                           bool withCheckOption, std::u16string_view comment) {
  TADLWideStringList childNames;
  std::unique_ptr<TADLSQLProcessor> processor = CreateSessionSQLProcessor(session, selectStatement);
  const TADLCursor* result = processor ? processor->OpenQuery(&childNames) : nullptr;
  if (childNames.Count() == 0)
    throw EADLException(12570, msg::SViewNoTablesReturned, {viewName, selectStatement});
  const int32_t fieldCount =
      result != nullptr && result->VisibleFieldDefs() != nullptr ? result->VisibleFieldDefs()->Count() : 0;
  if (columns != nullptr && columns->Count() > fieldCount)
    throw EADLException(12577, msg::SViewInvalidColumnsCount, {viewName, columns->Count(), fieldCount, selectStatement});
  return std::make_unique<TADLViewDef>(viewName, selectStatement, childNames, columns, withCheckOption, comment);
}

std::u16string RecreateViews(TADLBaseSession& session, const std::vector<std::unique_ptr<TADLViewDef>>& views) {
  std::vector<bool> made(views.size(), false);
  // Whether view i reads a view that is still to be made.
  const auto waits = [&](std::size_t i) {
    for (std::size_t j = 0; j < views.size(); ++j)
      if (!made[j] && j != i && views[i]->FindChild(GetNameHashW(views[j]->Name(), true))) return true;
    return false;
  };
  std::u16string failures;
  for (std::size_t count = 0; count < views.size(); ++count) {
    std::size_t next = views.size();
    for (std::size_t i = 0; i < views.size() && next == views.size(); ++i)
      if (!made[i] && !waits(i)) next = i;
    // Views that read each other in a ring: the first one left goes and
    // fails for itself.
    for (std::size_t i = 0; i < views.size() && next == views.size(); ++i)
      if (!made[i]) next = i;
    made[next] = true;
    const TADLViewDef& view = *views[next];
    try {
      TADLWideStringList columns;
      for (int32_t i = 0; i < view.ColumnNames().Count(); ++i) columns.Add(view.ColumnNames().GetString(i));
      session.CreateView(view.Name(), view.SelectStatement(), columns.Count() > 0 ? &columns : nullptr,
                         view.WithCheckOption(), view.Comment());
    } catch (const rtl::Exception& e) {
      failures += rtl::Format(msg::SRebuildCannotCreateView, {view.Name(), e.Message()});
    }
  }
  return failures;
}

}  // namespace adl
