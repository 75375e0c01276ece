// TADLLocalCursor: opening and closing, definitions, navigation, indexes,
// filters, ranges, search, autoinc values, table state and locks.
#include "engine/storage/cursor/local_cursor.h"

#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/expr/expression/expression.h"
#include "engine/storage/session/local_session.h"
#include "engine/storage/temporary/pending_rows.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

bool SameNames(const TADLMetaObjectDef& a, const TADLMetaObjectDef& b) {
  return GetNameHashW(a.Name(), true) == GetNameHashW(b.Name(), true);
}

bool FieldDefsDiffer(const TADLFieldDefs& stored, const TADLFieldDefs& given) {
  if (stored.Count() != given.Count()) return true;
  for (int32_t i = 0; i < stored.Count(); ++i) {
    const TADLFieldDef& a = *stored.GetDef(i);
    const TADLFieldDef& b = *given.GetDef(i);
    if (!SameNames(a, b) || a.AdvancedFieldType() != b.AdvancedFieldType() || a.FieldSize() != b.FieldSize())
      return true;
  }
  return false;
}

bool IndexDefsDiffer(const TADLIndexDefs& stored, const TADLIndexDefs* given) {
  const int32_t givenCount = given != nullptr ? given->Count() : 0;
  if (stored.Count() != givenCount) return true;
  for (int32_t i = 0; i < givenCount; ++i) {
    const TADLIndexDef& a = *stored.GetDef(i);
    const TADLIndexDef& b = *given->GetDef(i);
    if (!SameNames(a, b) || a.ColumnCount() != b.ColumnCount() || a.IndexType() != b.IndexType() ||
        a.Primary() != b.Primary() || a.Unique() != b.Unique())
      return true;
  }
  return false;
}

bool ConstraintDefsDiffer(const TADLConstraintDefs& stored, const TADLConstraintDefs* given) {
  const int32_t givenCount = given != nullptr ? given->Count() : 0;
  if (stored.Count() != givenCount) return true;
  for (int32_t i = 0; i < givenCount; ++i) {
    const TADLConstraintDef& a = *stored.GetDef(i);
    const TADLConstraintDef& b = *given->GetDef(i);
    if (!SameNames(a, b) || a.ConstraintType() != b.ConstraintType()) return true;
  }
  return false;
}

}  // namespace

TADLLocalCursor::TADLLocalCursor() = default;

TADLLocalCursor::~TADLLocalCursor() {
  try {
    CloseTable();
  } catch (const rtl::Exception&) {
    // A destructor never throws; the table data has dropped the cursor.
  }
}

// ---- Shared helpers -----------------------------------------------------------

TADLDatabaseData& TADLLocalCursor::SessionDatabaseData() {
  auto* session = dynamic_cast<TADLLocalSession*>(Session());
  TADLDatabaseData* databaseData = session != nullptr ? session->DatabaseData() : nullptr;
  if (databaseData == nullptr) throw EADLException(10523, msg::SNilPointer);
  FDatabaseData = databaseData;
  return *databaseData;
}

TADLTableData& TADLLocalCursor::RequireTableData(int32_t errorCode) const {
  if (FTableData == nullptr) throw EADLException(errorCode, msg::SNilPointer);
  return *FTableData;
}

bool TADLLocalCursor::InTransaction() { return Session() != nullptr && Session()->InTransaction(); }

TADLTableData* TADLLocalCursor::ObtainTableData(TADLDatabaseData& databaseData, TTableDataLookup lookup) {
  if (FTableData != nullptr) {
    if (lookup != TTableDataLookup::Create && !FTableData->IsDeleted() &&
        IsSameName(GetNameHashW(TableName(), true), TableName(), FTableData->TableNameCRC(), FTableData->TableName()))
      return FTableData;
    ReleaseTableData();
  }
  FTableData = databaseData.HoldTableData(*this, lookup);
  return FTableData;
}

void TADLLocalCursor::ReleaseTableData(bool tableGone) {
  // A definition change may have handed the closed cursor definitions.
  ClearOpenState();
  FReadAhead.Clear();
  LetGoOfTableData(std::exchange(FTableData, nullptr), tableGone);
}

void TADLLocalCursor::LetGoOfTableData(TADLTableData* tableData, bool tableGone) {
  if (tableData == nullptr) return;
  TADLDatabaseData* databaseData = tableData->DatabaseData();
  if (tableGone)
    databaseData->FreeHeldTableData(*tableData);
  else
    tableData->LetGo();
  // A temporary table deletes itself with its last cursor's close, held or
  // not: the one that went without a hold is freed here.
  if (databaseData->Temporary()) databaseData->FreeDeletedTableData();
}

// ---- Opening and closing ------------------------------------------------------

void TADLLocalCursor::CreateTableOnTableData(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs,
                                             TADLConstraintDefs* constraintDefs) {
  TADLFieldDefs noFields;
  TADLIndexDefs noIndexes;
  TADLConstraintDefs noConstraints;
  FTableData->CreateTable(*this, fieldDefs != nullptr ? *fieldDefs : noFields,
                          indexDefs != nullptr ? *indexDefs : noIndexes,
                          constraintDefs != nullptr ? *constraintDefs : noConstraints);
}

void TADLLocalCursor::OpenTableByFieldDefs(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs,
                                           TADLConstraintDefs* constraintDefs) {
  if (View().IsView || IsOpen()) return;
  TADLDatabaseData& databaseData = SessionDatabaseData();
  const TADLCursorFlags& flags = Flags();
  // Only a disk table is known by its files before its data is made; in a
  // memory database (also one a cursor without the memory flag reached)
  // looking up must not leave an empty table of that name behind.
  const bool findOnly = flags.InMemory || flags.Temporary || databaseData.InMemory();
  ObtainTableData(databaseData, findOnly ? TTableDataLookup::Find : TTableDataLookup::FindOrCreate);
  const bool withFields = fieldDefs != nullptr && fieldDefs->Count() > 0;
  const bool createNow = flags.InMemory && withFields && FTableData == nullptr;
  if (FTableData == nullptr) {
    if (!createNow && !databaseData.TableExists(*Session(), TableName()))
      throw EADLException(12434, msg::STableDoesNotExist, {TableName()});
    ObtainTableData(databaseData, TTableDataLookup::Create);
    if (createNow) {
      try {
        CreateTableOnTableData(fieldDefs, indexDefs, constraintDefs);
      } catch (...) {
        ReleaseTableData(true);
        throw;
      }
    }
  }
  try {
    FTableData->OpenTable(*this);
  } catch (...) {
    ReleaseTableData();
    throw;
  }
  if (!createNow && flags.InMemory && flags.IsDesignMode && withFields)
    RecreateIfDefinitionsDiffer(*fieldDefs, indexDefs, constraintDefs);
  SetOpenState(std::make_unique<TADLRecordBitmap>(FTableData));
  FDoNotCloseTableData = false;
}

// A memory table opened in design mode takes the component's definitions
// when they changed, as long as it holds no records: a table with records
// keeps what is stored.
void TADLLocalCursor::RecreateIfDefinitionsDiffer(TADLFieldDefs& fieldDefs, TADLIndexDefs* indexDefs,
                                                  TADLConstraintDefs* constraintDefs) {
  const bool differ = FieldDefsDiffer(*FieldDefs(), fieldDefs) ||
                      IndexDefsDiffer(*TADLCursor::GetIndexDefs(), indexDefs) ||
                      ConstraintDefsDiffer(*ConstraintDefs(), constraintDefs);
  if (!differ || FTableData->GetRecordCount(*this, false) > 0) return;
  try {
    FTableData->CloseTable(*this);
    // The copies describe the old table; the new one hands out its own.
    ClearOpenState();
    CreateTableOnTableData(&fieldDefs, indexDefs, constraintDefs);
    FTableData->OpenTable(*this);
  } catch (...) {
    ReleaseTableData(true);
    throw;
  }
}

void TADLLocalCursor::OpenTable(TADLTableData& tableData) {
  if (View().IsView) return;
  ADL_ASSERT(FTableData == nullptr);
  FTableData = &tableData;
  UpdateTableDefinitions();
  SetOpenState(std::make_unique<TADLRecordBitmap>(FTableData));
  FDoNotCloseTableData = true;
}

void TADLLocalCursor::RefreshIndexAndConstraintDefs() {
  const std::shared_ptr<const TADLSharedTableDefinitions> definitions = FTableData->SharedDefinitions();
  ShareTableIndexDefs(*definitions);
  ShareTableConstraintDefs(*definitions);
}

void TADLLocalCursor::ShareTableIndexDefs(const TADLSharedTableDefinitions& definitions) {
  ShareIndexDefs(definitions);
  FCopied.IndexStamp = definitions.IndexStamp;
  FCopied.IndexAssignments = IndexDefsAssignments();
}

void TADLLocalCursor::ShareTableConstraintDefs(const TADLSharedTableDefinitions& definitions) {
  ShareConstraintDefs(definitions);
  FCopied.ConstraintStamp = definitions.ConstraintStamp;
  FCopied.ConstraintAssignments = ConstraintDefsAssignments();
}

bool TADLLocalCursor::CopiedDefinitionsCurrent() {
  const TADLBaseIndexManager* indexes = FTableData->IndexManager();
  const TADLBaseConstraintManager* constraints = FTableData->ConstraintManager();
  return indexes != nullptr && constraints != nullptr && FCopied.IndexAssignments == IndexDefsAssignments() &&
         FCopied.ConstraintAssignments == ConstraintDefsAssignments() &&
         FCopied.IndexStamp.Matches(indexes->DefinitionsStamp()) &&
         FCopied.ConstraintStamp.Matches(constraints->DefinitionsStamp());
}

void TADLLocalCursor::InternalInitFieldDefs() {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  FLocateSearch = {};
  const std::shared_ptr<const TADLSharedTableDefinitions> definitions = tableData.SharedDefinitions();
  ShareFieldDefs(*definitions);
  ShareTableConstraintDefs(*definitions);
}

void TADLLocalCursor::UpdateTableDefinitions() {
  if (FTableData == nullptr) return;
  FLocateSearch = {};
  const std::shared_ptr<const TADLSharedTableDefinitions> definitions = FTableData->SharedDefinitions();
  ShareTableIndexDefs(*definitions);
  ShareFieldDefs(*definitions);
  ShareTableConstraintDefs(*definitions);
}

void TADLLocalCursor::CloseTable() {
  TADLTableData* tableData = std::exchange(FTableData, nullptr);
  const bool doNotCloseTableData = std::exchange(FDoNotCloseTableData, false);
  FReadAhead.Clear();
  FLocateSearch = {};
  // What the open cursor holds goes first: its bitmap and BLOB streams lean
  // on a table data that closing may free.
  ClearOpenState();
  // A bound cursor holds nothing.
  if (tableData == nullptr || doNotCloseTableData) return;
  // The last cursor of a temporary table deletes it here: it is freed once
  // the table data's call has returned and the hold is given back.
  rtl::Finally([&] { tableData->CloseTable(*this); }, [&] { LetGoOfTableData(tableData, false); });
}

// ---- Records ------------------------------------------------------------------

TADLGetRecordResult TADLLocalCursor::GetRecordBuffer(TADLGetRecordMode getRecordMode) {
  SetReadFailure(nullptr);
  try {
    const TADLGetRecordResult result =
        RequireTableData(CursorClosedCode).GetRecordBufferReadingAhead(*this, getRecordMode, FReadAhead);
    if (result == grrOK) GetCalcFieldsAndBookMarkData(false);
    return result;
  } catch (const rtl::Exception& e) {
    // The table data answers a failed read itself; what fails around it
    // (the table lock of a shared table) is answered here the same way.
    SetErrorMessage(e.Message());
    SetReadFailure(std::current_exception());
  }
  return grrError;
}

bool TADLLocalCursor::IsRecordExists() { return RequireTableData(CursorClosedCode).IsRecordExists(*this); }

int64_t TADLLocalCursor::GetRecordCount() {
  return RequireTableData(CursorClosedCode).GetRecordCount(*this, false);
}

void TADLLocalCursor::SetRecNo(int64_t value) { RequireTableData(CursorClosedCode).SetRecNo(*this, value); }

int64_t TADLLocalCursor::GetRecNo() { return RequireTableData(CursorClosedCode).GetRecNo(*this); }

void TADLLocalCursor::DeleteVisibleRecords() {
  BeforeTableChange();
  RequireTableData(CursorClosedCode).DeleteVisibleRecords(*this);
}

void TADLLocalCursor::BeforeTableChange() {
  if (!Flags().Temporary) CompletePendingRowsOfThread();
}

void TADLLocalCursor::UpdateVisibleRecords(const TADLWideStringList& fieldNames,
                                           std::span<const TADLVariant* const> values, bool skipFKCheck) {
  BeforeTableChange();
  RequireTableData(CursorClosedCode).UpdateVisibleRecords(*this, fieldNames, values, skipFKCheck);
}

// ---- Indexes ------------------------------------------------------------------

const TADLIndexDefs* TADLLocalCursor::GetIndexDefs() {
  if (TADLCursor::GetIndexDefs() != nullptr && FTableData != nullptr && !CopiedDefinitionsCurrent())
    RefreshIndexAndConstraintDefs();
  return TADLCursor::GetIndexDefs();
}

void TADLLocalCursor::AddIndex(const TADLIndexDef& indexDef) {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  const TADLIndexDefs* indexDefs = TADLCursor::GetIndexDefs();
  if (indexDefs != nullptr && indexDefs->GetIndexDefByName(indexDef.Name()) != nullptr)
    throw EADLException(20022, msg::SCannotCreateIndexExists, {indexDef.Name()});
  // The table data gives the definition its object id and root page.
  TADLIndexDef copy;
  copy.Assign(indexDef);
  tableData.AddIndex(copy, *this);
  RefreshIndexAndConstraintDefs();
}

void TADLLocalCursor::DeleteIndex(std::u16string_view name) {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  const TADLIndexDefs* indexDefs = TADLCursor::GetIndexDefs();
  const TADLIndexDef* def = indexDefs != nullptr ? indexDefs->GetIndexDefByName(name) : nullptr;
  if (def == nullptr) throw EADLException(20021, msg::SCannotDeleteIndexNotFound, {name});
  tableData.DeleteIndex(def->ObjectID(), *this);
  RefreshIndexAndConstraintDefs();
}

void TADLLocalCursor::DeleteAllIndexes() {
  RequireTableData(CursorClosedCode).DeleteAllIndexes(*this);
  RefreshIndexAndConstraintDefs();
}

std::u16string TADLLocalCursor::FindIndex(const TADLWideStringList* fieldNamesList,
                                          const TADLWideStringList* ascDescList,
                                          const TADLWideStringList* caseSensitivityList) {
  return RequireTableData(CursorClosedCode).FindIndex(fieldNamesList, ascDescList, caseSensitivityList);
}

bool TADLLocalCursor::IsTemporaryTable() { return FTableData != nullptr && FTableData->Temporary(); }

bool TADLLocalCursor::IsMemoryTable() { return FTableData != nullptr && FTableData->InMemory(); }

// ---- Filters, ranges, search ------------------------------------------------------

void TADLLocalCursor::DisableRecordBitmap() {
  // The view changes: a record a search kept was tested against the old one.
  FReadAhead.Clear();
  if (auto* bitmap = static_cast<TADLRecordBitmap*>(RecordBitmap())) bitmap->SetActive(false);
}

void TADLLocalCursor::ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) {
  // Each Count and Strings of the lists takes their lock: read once.
  const int32_t count = fieldNamesList.Count();
  if (count != aliasList.Count())
    throw EADLException(10321, msg::SDifferentListsLength, {count, aliasList.Count()});
  if (count == 0) throw EADLException(10322, msg::SNoFieldsForProjection);
  FLocateSearch = {};
  const TADLFieldDefs& fieldDefs = *FieldDefs();
  TADLFieldDefs& visible = *EditVisibleFieldDefs();
  // The names are the ones the cursor shows: a view's own column names, or
  // the aliases an earlier projection gave (a sub-query's result read by
  // another query); a field not shown goes by its stored name.
  std::vector<std::u16string> names;
  std::vector<int32_t> viewColumns;
  names.reserve(static_cast<std::size_t>(count));
  viewColumns.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    names.push_back(fieldNamesList.Strings(i));
    const int32_t visibleNo = visible.GetDefNumberByName(names.back());
    viewColumns.push_back(visibleNo < 0 ? -1 : visible.GetDef(visibleNo)->FieldNoReference());
  }
  visible.Clear();
  for (int32_t i = 0; i < count; ++i) {
    const std::u16string& name = names[static_cast<std::size_t>(i)];
    const int32_t viewColumn = viewColumns[static_cast<std::size_t>(i)];
    const int32_t fieldNo = viewColumn >= 0 ? viewColumn : fieldDefs.GetDefNumberByName(name);
    if (fieldNo < 0) throw EADLException(10323, msg::SCannotFindField, {name});
    auto def = std::make_unique<TADLFieldDef>();
    def->Assign(*fieldDefs.GetDef(fieldNo));
    def->SetFieldNoReference(fieldNo);
    const std::u16string alias = aliasList.Strings(i);
    if (!alias.empty()) def->SetName(alias);
    visible.Add(std::move(def));
  }
}

void TADLLocalCursor::ActivateFilters(std::u16string_view filterText, bool caseInsensitive, bool partialKey) {
  SetFilterExpression(nullptr);
  auto expression = std::make_unique<TADLExpression>(Session(), nullptr);
  expression->ParseForFilter(this, filterText, caseInsensitive, partialKey);
  SetFilterExpression(std::move(expression));
  DisableRecordBitmap();
}

void TADLLocalCursor::DeactivateFilters() {
  // A query's WHERE filter stays with its cursor.
  if (SQLFilterExpression() != nullptr) return;
  SetFilterExpression(nullptr);
  DisableRecordBitmap();
}

void TADLLocalCursor::SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) {
  SetSQLFilterExpression(std::move(filterExpr));
  if (auto* expression = static_cast<TADLExpression*>(SQLFilterExpression())) expression->AssignCursor(this);
}

void TADLLocalCursor::ApplyRange(uint8_t* startBuffer, uint8_t* endBuffer, int32_t startKeyFieldCount,
                                 int32_t endKeyFieldCount, bool startExclusive, bool endExclusive) {
  SetRange({startBuffer, endBuffer, startKeyFieldCount, endKeyFieldCount, startExclusive, endExclusive});
  DisableRecordBitmap();
}

void TADLLocalCursor::ResetRange() {
  SetRange({});
  DisableRecordBitmap();
}

bool TADLLocalCursor::Locate(std::u16string_view keyFields, const rtl::Variant& keyValues, bool caseInsensitive,
                             bool partialKey) {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  try {
    return tableData.LocateReadingAhead(*this, &LocateSearch(keyFields, keyValues, caseInsensitive, partialKey),
                                        FReadAhead);
  } catch (...) {
    FLocateSearch = {};
    throw;
  }
}

TADLExpression& TADLLocalCursor::LocateSearch(std::u16string_view keyFields, const rtl::Variant& keyValues,
                                              bool caseInsensitive, bool partialKey) {
  // The cursor's own case rule joins the caller's, as the parse takes it.
  const bool effectiveCase = caseInsensitive || CaseInsensitive();
  TLocateSearch& search = FLocateSearch;
  if (search.Expression && search.KeyFields == keyFields && search.CaseInsensitive == effectiveCase &&
      search.PartialKey == partialKey && search.Session == Session() &&
      search.Expression->ReplaceLocateKeyValues(keyValues))
    return *search.Expression;
  search = {};
  auto expression = std::make_unique<TADLExpression>(Session(), nullptr);
  expression->ParseForLocate(this, keyFields, keyValues, caseInsensitive, partialKey);
  // Asked again with other values, it bounds the scan by the same key
  // conditions without lifting them anew.
  expression->SetKeepsIndexScanConditions(true);
  search = {std::move(expression), std::u16string(keyFields), effectiveCase, partialKey, Session()};
  return *search.Expression;
}

bool TADLLocalCursor::FindKey(TADLSearchCondition searchCondition) {
  return RequireTableData(CursorClosedCode).FindKeyReadingAhead(*this, searchCondition, FReadAhead);
}

// ---- Autoinc, table state, locks ----------------------------------------------

int64_t TADLLocalCursor::LastAutoincValue(int32_t fieldNo) {
  return RequireTableData(CursorClosedCode).LastAutoincValue(fieldNo, Session());
}

void TADLLocalCursor::SetLastAutoincValue(int64_t value, int32_t fieldNo) {
  RequireTableData(CursorClosedCode).SetLastAutoincValue(value, fieldNo, *this);
}

TADLTableState TADLLocalCursor::GetTableState() { return RequireTableData(CursorClosedCode).LoadTableState(); }

void TADLLocalCursor::LockTable(bool writeMode) {
  // This thread's results with rows still to come hold their sources
  // read-locked: they take their rows before a writer waits on them.
  if (writeMode) BeforeTableChange();
  RequireTableData(CursorClosedCode).LockTable(writeMode, Session(), 11892, true);
}

void TADLLocalCursor::UnlockTable(bool writeMode) {
  RequireTableData(CursorClosedCode).UnlockTable(writeMode, Session(), true);
}

}  // namespace adl
