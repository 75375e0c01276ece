#include "engine/sql/operators/ao_table.h"

#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/operators/table_listing.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr std::u16string_view SCannotOpenTableOrSubQuery =
    u"Cannot open table or sub-query. \r\nTableName = %s\r\nDatabaseName = %s\r\nSessionName = %s\r\nInMemory = "
    u"%s\r\nSubQuery SQL: \r\n%s\r\nError: \r\n%s";
constexpr std::u16string_view SOrderByIndexDoesNotExist = u"Error - index '%s' does not exist in table '%s'";
constexpr std::u16string_view SEmptyFieldDisplayName =
    u"Error - empty field display name, table name = %s, field name = %s, field no = %d";
constexpr std::u16string_view SNotOneQueryExpression =
    u"The sub-query must be exactly one query expression, without further statements";

// A FROM sub-query is run by a query component, which would run every
// statement of its text: only one SELECT (or parenthesised query
// expression) gets that far.
void CheckSingleQueryExpression(std::u16string_view text) {
  TADLLexer lexer(text, nullptr);
  TToken token;
  const bool query = lexer.GetNextCommand() && lexer.GetCurrentToken(token) &&
                     (token.ReservedWord == rwSELECT || token.TokenType == tktLeftParenthesis);
  if (!query || lexer.GetNextCommand() || !lexer.EndOfScript()) throw rtl::Exception(std::u16string(SNotOneQueryExpression));
}

}  // namespace

TADLAOTable::TADLAOTable(TADLBaseSession* session, TADLSQLParams* params, std::string_view databaseName,
                         std::string_view sessionName, std::u16string_view tableName, std::u16string_view tableAlias,
                         std::u16string_view subQuerySQL, const rtl::TParams* subQueryParams, bool inMemory,
                         bool requestLive, bool systemTable, bool noView)
    : TADLAO(session, params, nullptr, nullptr, tableName, tableAlias, subQuerySQL),
      FSubQuerySource(!subQuerySQL.empty()),
      FInMemory(inMemory || (session != nullptr && session->InMemory())),
      FSessionName(sessionName),
      FDatabaseName(databaseName) {
  FIsAOTable = true;
  FRequestLive = requestLive;
  if (!FSubQuerySource) {
    auto table = std::make_unique<TADLTable>(nullptr);
    table->SetInMemory(inMemory);
    if (!databaseName.empty()) table->SetDatabaseName(databaseName);
    table->SetSessionName(sessionName);
    table->SetTableName(tableName);
    table->SetNoViewOfName(noView);
    FSystemTable = systemTable || table->IsSystemTable();
    if (FSystemTable) BuildTableListing(*table);
    else if (inMemory && !table->Exists())
      throw EADLException(11505, msg::STableDoesNotExist, {FTableName});
    FResultDataset = std::move(table);
  }
  FSourceDataset = FResultDataset.get();
  if (!FSystemTable) {
    try {
      if (auto* query = dynamic_cast<TADLQuery*>(FSourceDataset)) {
        CheckSingleQueryExpression(subQuerySQL);
        query->SetInMemory(inMemory);
        if (!databaseName.empty()) query->SetDatabaseName(databaseName);
        query->SetSessionName(sessionName);
        query->SetRequestLive(true);
        if (subQueryParams != nullptr) query->SetParams(*subQueryParams);
      }
      // A table is read from its first row once its filter and index are
      // set, under the statement's lock: its open reads no row, and so takes
      // no lock of its own for one.
      if (auto* table = dynamic_cast<TADLTable*>(FSourceDataset)) table->SetNoReadOnOpen(true);
      FSourceDataset->Open();
    } catch (const rtl::Exception& error) {
      throw EADLException(10303, SCannotOpenTableOrSubQuery,
                          {FTableName, FDatabaseName, FSessionName, std::u16string_view(inMemory ? u"True" : u"False"),
                           std::u16string(subQuerySQL), error.Message()});
    }
  }
  // One hidden link per source field; a parent or the select list unhides
  // the ones it names.
  const TADLFieldDefs& fields = *FSourceDataset->Handle()->VisibleFieldDefs();
  FSourceFieldCount = FSourceDataset->FieldCount();
  ReserveFieldLinks(static_cast<std::size_t>(FSourceFieldCount));
  const auto table = std::make_shared<const TADLLinkTable>(TADLLinkTable{FTableName, FTableAlias});
  for (int32_t i = 0; i < FSourceFieldCount; ++i) {
    const TADLFieldDef& field = *fields.GetDef(i);
    TADLFieldLink link;
    link.FieldName = field.Name();
    link.Table = table;
    link.FieldType = field.AdvancedFieldType();
    link.FieldSize = field.FieldSize();
    link.BLOBCompressionAlgorithm = static_cast<uint8_t>(field.BLOBCompressionAlgorithm());
    link.BLOBCompressionMode = field.BLOBCompressionMode();
    link.BLOBBlockSize = field.BLOBBlockSize();
    link.Dataset = FSourceDataset;
    link.FieldNo = i;
    link.IsHidden = true;
    AddFieldLink(std::move(link));
  }
}

TADLAOTable::~TADLAOTable() { ReleaseLock(); }

void TADLAOTable::HideTableName() {
  ADL_ASSERT(!FTableAlias.empty());
  FTableNameHidden = true;
  for (TADLFieldLink& link : FFieldLinks) link.TableNameHidden = true;
}

// ---- Rows ----------------------------------------------------------------------

void TADLAOTable::InternalFirst() { (FSourceDataset != nullptr ? FSourceDataset : FResultDataset.get())->First(); }

void TADLAOTable::InternalNext() { (FSourceDataset != nullptr ? FSourceDataset : FResultDataset.get())->Next(); }

bool TADLAOTable::InternalEof() { return (FSourceDataset != nullptr ? FSourceDataset : FResultDataset.get())->Eof(); }

int64_t TADLAOTable::InternalRecordCount() {
  return (FIsMaterialized || FSourceDataset == nullptr ? FResultDataset.get() : FSourceDataset)->RecordCount();
}

TADLTable* TADLAOTable::LookupTable() const {
  if (!FLive || FSubQuerySource || FSystemTable || FReExecution.Parametrized()) return nullptr;
  return dynamic_cast<TADLTable*>(FResultDataset.get());
}

int64_t TADLAOTable::EstimatedRows() {
  TADLCursor* cursor = FLive ? SourceDatasetCursor() : nullptr;
  auto* filter = cursor != nullptr ? static_cast<TADLExpression*>(cursor->SQLFilterExpression()) : nullptr;
  if (filter == nullptr || FUnfilteredRows < 0) return RecordCount();
  // Each call of GetIndexDefs reads the table's definitions again: once.
  const TADLIndexDefs* indexDefs = cursor->GetIndexDefs();
  if (indexDefs == nullptr || filter->HasIndexServedConjunct(*indexDefs)) return RecordCount();
  return FUnfilteredRows;
}

TADLCursor* TADLAOTable::SourceDatasetCursor() { return FSourceDataset != nullptr ? FSourceDataset->Handle() : nullptr; }

// ---- Materialisation -------------------------------------------------------------

void TADLAOTable::CreateResultTable() {
  TADLAO::CreateResultTable();
  // A sub-query's cursor may carry its own statement's filter already:
  // the conditions on its rows are tested here, row by row.
  if (FFilterExpr == nullptr || FReExecution.Restart() || FSubQuerySource || SourceFiltered()) return;
  std::unique_ptr<TADLExpression> own = FFilterExpr->ExtractFilterConditionsAssignedToSourceDataset(this);
  if (own == nullptr) return;
  FSourceDataset->SetSQLFilter(std::move(own));
  if (FFilterExpr->IsEmpty()) FFilterExpr.reset();
}

void TADLAOTable::Materialize() {
  if (FIsMaterialized) return;
  FSourceDataset->SetCaseInsensitive(FCaseInsensitive);
  if (!FResultIndexName.empty()) {
    if (std::as_const(*FSourceDataset).IndexDefs().IndexOf(FResultIndexName) < 0)
      throw EADLException(11667, SOrderByIndexDoesNotExist, {FResultIndexName, FTableName});
    if (auto* table = dynamic_cast<TADLTable*>(FSourceDataset)) table->SetIndexName(FResultIndexName);
  }
  if (FReExecution.Restart() && FLive) {
    // Handed out again as it was: projection, links and filter stay.
    FSourceDataset->First();
    FIsMaterialized = true;
    return;
  }
  if (!FDecided) {
    FMaterializationRequired = DecideMaterialization();
    FDecided = true;
  }
  if (FMaterializationRequired)
    CopySource();
  else
    HandOutLive();
}

bool TADLAOTable::DecideMaterialization() {
  // Below a join a correlated sub-query in the filter is tested on each
  // copied row, not by the source cursor's scan, which it may read itself.
  // A live root (the rows an UPDATE or DELETE changes) keeps its cursor.
  const bool copy = (FIsRootAO && !FRequestLive) || FTopRowCount >= 0 || FFieldCount > FSourceFieldCount ||
                    FDistinctApplied || !FResultTableName.empty() ||
                    ((FSubQuerySource || SourceFiltered()) && FFilterExpr != nullptr) ||
                    (!FIsRootAO && FFilterExpr != nullptr && FFilterExpr->CorrelatedSubQueriesExists());
  // An index serving the ORDER BY orders a copy too: its rows come in
  // order, with no sort of their own (and a root's may stream). DISTINCT
  // keeps the first of equal rows as they come, so its copy is sorted
  // after.
  if (!HasOrderBy()) return copy;
  if (FDistinctApplied) return true;
  auto* table = dynamic_cast<TADLTable*>(FSourceDataset);
  if (table == nullptr) return true;
  // The index is looked up by the source's own column names: the ORDER BY
  // lists name the result columns, which aliases rename.
  TADLWideStringList names;
  for (int32_t p = 0; p < FResultIndexFieldNumbers->ItemCount; ++p)
    names.Add(Link(FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)]).FieldName);
  const std::u16string index =
      table->FindIndex(names, FResultIndexAscDescFieldsList.get(), FResultIndexCaseInsFieldsList.get());
  table->SetIndexName(index);
  if (index.empty()) return true;
  if (!FReExecution.Parametrized()) FreeOrderByLists();
  return copy;
}

bool TADLAOTable::SourceFiltered() const {
  const TADLCursor* cursor = FSourceDataset != nullptr ? FSourceDataset->Handle() : nullptr;
  return cursor != nullptr && cursor->SQLFilterExpression() != nullptr;
}

void TADLAOTable::CopySource() {
  // The base fills a new result table; the source is read meanwhile.
  FDetachedSource = std::move(FResultDataset);
  try {
    TADLAO::Materialize();
  } catch (...) {
    ReleaseSource();
    throw;
  }
  // A streaming result reads its source until its last row is in.
  FStreamingCopy = ResultStreaming();
  if (!FStreamingCopy) EndCopy();
}

void TADLAOTable::EndCopy() {
  // The root keeps its links to the source in the base; the source is gone.
  if (FIsRootAO && !FReExecution.SubQuery()) ReleaseSources(true);
  ReleaseSource();
}

void TADLAOTable::ReleaseSource() {
  FLive = false;
  ReleaseLock();
  if (FReExecution.Parametrized()) return;
  for (TADLFieldLink& link : FFieldLinks)
    if (link.Dataset == FSourceDataset) link.Dataset = nullptr;
  FSourceDataset = nullptr;
  FDetachedSource.reset();
  FFilterExpr.reset();
}

void TADLAOTable::FinishMaterialization() {
  TADLAO::FinishMaterialization();
  // The last row of a streaming copy is in: the source goes now.
  if (std::exchange(FStreamingCopy, false)) EndCopy();
}

bool TADLAOTable::CanStreamResult() const {
  // A base table's rows, read in the order of its selected index; a
  // sub-query's, the listing's and a temporary table's are filled whole (a
  // change of a temporary table does not complete the results still
  // being read).
  return FDetachedSource != nullptr && !FSubQuerySource && !FSystemTable && LockableCursor() != nullptr;
}

void TADLAOTable::HandOutLive() {
  TADLDataSet& result = *FResultDataset;
  if (FReExecution.SubQuery()) {
    if (FFilterExpr) result.SetSQLFilter(std::move(FFilterExpr));
    result.First();
  } else {
    // A leaf read by its parent offers the fields the parent named, under
    // their own names, beside those a parent's ORDER BY put first (a
    // grouping served by an index).
    if (FResultFieldCount == 0)
      for (int32_t i = 0; i < FFieldCount; ++i) {
        if (Link(i).IsHidden) continue;
        if (!FResultFieldsOrder->IsValueExists(i)) FResultFieldsOrder->Append(i);
        if (Link(i).DisplayName.empty()) Link(i).DisplayName = Link(i).FieldName;
      }
    const int32_t columns = FResultFieldCount > 0 ? FResultFieldCount : FResultFieldsOrder->ItemCount;
    // The dataset's fields already in place under these names (SELECT *,
    // the rows of an UPDATE or DELETE): the projection would change nothing.
    const TADLAdvFieldDefs& defs = result.AdvFieldDefs();
    bool unchanged = columns == defs.Count() && !result.IsProjectionSet();
    for (int32_t k = 0; k < columns; ++k) {
      const int32_t fieldNo = FResultFieldsOrder->Items[static_cast<std::size_t>(k)];
      const TADLFieldLink& link = Link(fieldNo);
      if (link.IsHidden)
        throw EADLException(11498, msg::SCannotAccessHiddenField,
                            {FTableName, link.FieldName, link.DisplayName, fieldNo});
      if (link.DisplayName.empty())
        throw EADLException(11500, SEmptyFieldDisplayName, {FTableName, link.FieldName, fieldNo});
      unchanged = unchanged && defs.GetDef(k)->Name == link.DisplayName;
    }
    // A parent positions its leaf before it reads it (by First, or by the
    // key or range it looks up), so only a root moves to its first row
    // here; a filtered root once its filter is set, so that no unfiltered
    // row is read before.
    if (FIsRootAO && !FFilterExpr) result.First();
    if (columns > 0 && !unchanged) {
      TADLWideStringList names, aliases;
      for (int32_t k = 0; k < columns; ++k) {
        const TADLFieldLink& link = Link(FResultFieldsOrder->Items[static_cast<std::size_t>(k)]);
        names.Add(link.FieldName);
        aliases.Add(link.DisplayName);
      }
      // The projection opens the table again: a leaf its parent positions
      // reads no row there either (nor does a later open, should the
      // projection find nothing to change).
      auto* table = FIsRootAO ? nullptr : dynamic_cast<TADLTable*>(&result);
      if (table != nullptr) table->SetNoReadOnOpen(true);
      rtl::Finally([&] { result.ApplyProjection(names, aliases); },
                   [&] {
                     if (table != nullptr) table->SetNoReadOnOpen(false);
                   });
    }
    if (FFilterExpr) {
      FUnfilteredRows = result.RecordCount();
      result.SetSQLFilter(std::move(FFilterExpr));
      result.Handle()->DisableRecordBitmap();
      if (FIsRootAO) result.First();
    }
    // The projection renumbered the fields: the result columns read their
    // new places, every other link has no source any more.
    for (int32_t i = 0; columns > 0 && i < FFieldCount; ++i) {
      TADLFieldLink& link = Link(i);
      const int32_t position = FResultFieldsOrder->IndexOf(i);
      link.AO = nullptr;
      link.Dataset = position >= 0 && position < columns ? &result : nullptr;
      if (link.Dataset != nullptr) link.FieldNo = position;
    }
  }
  FLive = true;
  if (FReExecution.Parametrized() && !FReExecution.LinksSaved()) SaveMaterializationData();
  FIsMaterialized = true;
}

void TADLAOTable::CheckInvariants() const {
  TADLAO::CheckInvariants();
  ADL_ASSERT(!FLive || (FIsMaterialized && FSourceDataset == FResultDataset.get()));
  ADL_ASSERT(FLive || !FIsMaterialized || FReExecution.Parametrized() || (FSourceDataset == nullptr && !FTableLocked));
  ADL_ASSERT(FDetachedSource == nullptr || FDetachedSource.get() == FSourceDataset);
  ADL_ASSERT(!FTableLocked || LockableCursor() != nullptr || FDetachedSource != nullptr);
}

// ---- Re-execution ------------------------------------------------------------------

void TADLAOTable::CollectExpressions(std::vector<TOwnedExpression>& expressions) {
  TADLAO::CollectExpressions(expressions);
  TADLCursor* cursor = SourceDatasetCursor();
  if (cursor != nullptr && cursor->SQLFilterExpression() != nullptr)
    expressions.push_back({static_cast<TADLExpression*>(cursor->SQLFilterExpression()), this});
}

void TADLAOTable::SetRestartMaterialization(bool value) {
  TADLAO::SetRestartMaterialization(value);
  if (value && SourceDatasetCursor() != nullptr) SourceDatasetCursor()->DisableRecordBitmap();
}

void TADLAOTable::SaveMaterializationData() {
  TADLAO::SaveMaterializationData();
  TADLCursor* cursor = SourceDatasetCursor();
  FSavedSourceDatasetFilter = cursor != nullptr ? cursor->SQLFilterExpression() : nullptr;
}

void TADLAOTable::RestoreMaterializationData() {
  FIsMaterialized = false;
  FFieldLinks = FReExecution.SavedLinks();
  // A copied leaf kept its source: it becomes the result again and is copied
  // anew, into the old copy emptied where it can be (a cursor handed out on
  // it keeps its table).
  if (!FLive && FDetachedSource) {
    KeepSpareResultTable(std::move(FResultDataset));
    FResultDataset = std::move(FDetachedSource);
  }
  TADLCursor* cursor = SourceDatasetCursor();
  if (cursor == nullptr) return;
  // The cursor still owns the filter it was given; binding it again makes
  // it read the cursor's buffers afresh.
  if (cursor->SQLFilterExpression() == FSavedSourceDatasetFilter && FSavedSourceDatasetFilter != nullptr)
    static_cast<TADLExpression*>(FSavedSourceDatasetFilter)->AssignCursor(cursor);
  cursor->DisableRecordBitmap();
}

// ---- Locks -------------------------------------------------------------------------

TADLDataSet* TADLAOTable::LockedDataset() const {
  // While a copy is filled the source is detached from the result.
  return FDetachedSource != nullptr ? FDetachedSource.get() : FResultDataset.get();
}

TADLCursor* TADLAOTable::LockableCursor() const {
  TADLDataSet* dataset = LockedDataset();
  TADLCursor* cursor = dataset != nullptr ? dataset->Handle() : nullptr;
  return cursor != nullptr && !cursor->IsTemporaryTable() ? cursor : nullptr;
}

void TADLAOTable::LockTable(bool writeMode) {
  if (FTableLocked || LockableCursor() == nullptr) return;
  LockedDataset()->LockTable(writeMode);
  FTableLocked = true;
  FTableLockedInWriteMode = writeMode;
}

void TADLAOTable::UnlockTable() {
  if (!FTableLocked || LockableCursor() == nullptr) return;
  LockedDataset()->UnlockTable(FTableLockedInWriteMode);
  FTableLocked = false;
}

void TADLAOTable::ReleaseLock() noexcept {
  if (!FTableLocked) return;
  TADLDataSet* dataset = LockedDataset();
  try {
    if (dataset != nullptr && dataset->Handle() != nullptr) dataset->UnlockTable(FTableLockedInWriteMode);
  } catch (const rtl::Exception&) {
    // The lock goes with the cursor at the latest; the error that led here,
    // if any, is the one to report.
  }
  FTableLocked = false;
}

// ---- Names, ORDER BY, the query's cursor ---------------------------------------------

void TADLAOTable::SetOrderBy(std::span<const TADLSortSpecification> orderBySpecs, std::u16string_view orderByIndex) {
  if (!FSystemTable || !orderByIndex.empty()) {
    TADLAO::SetOrderBy(orderBySpecs, orderByIndex);
    return;
  }
  FActivateIndexAfterMaterialize = true;
  OrderTableListing(static_cast<TADLTable&>(*FSourceDataset), orderBySpecs);
  FreeOrderByLists();
}

void TADLAOTable::GetTableNames(TADLBaseSession* session, TADLWideStringList& tableNames) {
  // A FROM sub-query has no name of its own to add.
  if (session == nullptr || FTableName.empty() || session->InMemory() != FInMemory ||
      session->SessionName() != FSessionName || session->DatabaseName() != FDatabaseName)
    return;
  tableNames.Add(FTableName, true);
}

std::unique_ptr<TADLCursor> TADLAOTable::ResetRootAOCursorInResultDataset() {
  auto* query = FLive ? dynamic_cast<TADLQuery*>(FResultDataset.get()) : nullptr;
  if (!FIsRootAO || query == nullptr) return TADLAO::ResetRootAOCursorInResultDataset();
  // The query's cursor belongs to its own statement, which hands it over.
  query->ResetHandle();
  return query->StmtHandle() != nullptr ? query->StmtHandle()->ResetRootAOCursorInResultDataset() : nullptr;
}

}  // namespace adl
