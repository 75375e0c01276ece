#include "engine/sql/operators/result_materialization.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/result_table_pool.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/ao.h"
#include "engine/sql/operators/record_comparison.h"
#include "engine/sql/operators/result_sort.h"
#include "engine/sql/operators/result_stream.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/cursor/row_appender.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "rtl/base/assert.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// The rows a streaming result holds when it opens: what a grid shows first.
constexpr int64_t FirstStreamedRows = 64;

// The name of a sorted result table's index.
constexpr std::u16string_view ResultIndexName = u"TEMPORARY_TABLE_INDEX";

// The temporary table rows are appended to through cursor, nullptr for
// another kind.
TADLTemporaryTableData* TemporaryTableOf(TADLCursor* cursor) {
  auto* local = dynamic_cast<TADLLocalCursor*>(cursor);
  return local != nullptr ? dynamic_cast<TADLTemporaryTableData*>(local->TableData()) : nullptr;
}

// The result table of an operator, when its result is one.
TADLTable* ResultTable(TADLDataSet* dataset) { return dynamic_cast<TADLTable*>(dataset); }

// A table this materialisation created and must not leave behind half
// built: a temporary one goes with its last cursor, a named one is deleted.
void DiscardTable(TADLTable& table, bool created) noexcept {
  try {
    table.Close();
    if (created && !table.Temporary()) table.DeleteTable();
  } catch (const rtl::Exception&) {
    // The failure that led here is the one to report.
  }
}

// Creates and opens a result table, a temporary one in one step; created
// is set once a named table exists, which a later failure must delete (a
// temporary one goes with its cursor anyway).
void CreateAndOpen(TADLTable& table, bool& created) {
  if (table.Temporary()) {
    created = true;
    table.CreateAndOpenTemporaryTable();
    return;
  }
  table.CreateTable();
  created = true;
  table.Open();
}

// Whether names holds name, ignoring case as field definitions do.
bool IsDefinedName(const std::vector<std::u16string>& names, std::u16string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::u16string& defined) {
    return rtl::SameText(defined, name);
  });
}

// Appends a number to a shape text, as two code units.
void AppendShapeNumber(std::u16string& shape, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const char16_t units[2] = {static_cast<char16_t>(bits & 0xFFFFu), static_cast<char16_t>(bits >> 16)};
  shape.append(units, 2);
}

// Appends a name to a shape text, after its length.
void AppendShapeName(std::u16string& shape, std::u16string_view name) {
  AppendShapeNumber(shape, static_cast<int32_t>(name.size()));
  shape += name;
}

// Result tables never generate values: an auto-increment column becomes
// the plain type of the same storage.
TADLAdvancedFieldType PlainFieldType(TADLAdvancedFieldType type) {
  return IsAutoIncAdvancedFieldType(type) ? BaseFieldTypeToAdvancedFieldType(AdvancedFieldTypeToBaseFieldType(type))
                                          : type;
}

}  // namespace

TADLResultMaterialization::TADLResultMaterialization(TADLAO& ao) : FAO(ao) {}

TADLResultMaterialization::~TADLResultMaterialization() { EndStream(); }

std::unique_ptr<TADLTable> TADLResultMaterialization::NewResultTable(bool intoTarget) const {
  auto table = std::make_unique<TADLTable>(nullptr);
  if (intoTarget) {
    table->SetInMemory(FAO.FResultInMemory);
    if (!FAO.FResultDatabaseName.empty()) table->SetDatabaseName(FAO.FResultDatabaseName);
    table->SetTableName(FAO.FResultTableName);
  } else {
    table->SetInMemory(false);
    table->SetTemporary(true);
  }
  table->SetCaseInsensitive(FAO.FCaseInsensitive);
  return table;
}


void TADLResultMaterialization::Prepare() {
  if (FAO.FDistinctApplied)
    FAO.ChooseDistinctAlgorithm();
  else
    FFieldValue = std::make_unique<TADLVariant>();
  if (FAO.FResultFieldCount == 0)
    for (int32_t i = 0; i < FAO.FFieldCount; ++i)
      if (!FAO.Link(i).IsHidden) FAO.FResultFieldsOrder->Add(i);
  if (FDistinctAlgorithm != adaNone) {
    FDistinctFieldValues.clear();
    for (int32_t k = 0; k < FAO.FResultFieldsOrder->ItemCount; ++k)
      FDistinctFieldValues.push_back(std::make_unique<TADLVariant>());
  }
  if (FAO.NeedsRecordComparison())
    FRecordComparison = std::make_unique<TADLRecordComparison>(
        FAO.FFieldCount, static_cast<int32_t>(std::clamp<int64_t>(FAO.RecordCount(), 0, INT32_MAX)));
  FOrderBy = FAO.HasOrderBy();
  FTopApplied = FAO.IsTopSet();
  FTopInside = FTopApplied && !FOrderBy;
  FApplyTopWillCopyToResultTable = !FAO.FResultTableName.empty() && ((FTopApplied && !FTopInside) || FOrderBy);
}

std::u16string TADLResultMaterialization::UniqueColumnName(int32_t fieldNo,
                                                           const std::vector<std::u16string>& defined) {
  TADLFieldLink& link = FAO.Link(fieldNo);
  const std::u16string& name = link.ResultName();
  if (!IsDefinedName(defined, name)) return name;
  const std::u16string base = (link.TableAlias().empty() ? link.TableName() : link.TableAlias()) + u"_" + name;
  std::u16string unique = base;
  for (int32_t k = 1; IsDefinedName(defined, unique); ++k) unique = base + u"_" + rtl::AnsiToWide(std::to_string(k));
  link.DisplayName = unique;
  for (int32_t p = 0; FAO.FResultIndexFieldNumbers && p < FAO.FResultIndexFieldNumbers->ItemCount; ++p)
    if (FAO.FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)] == fieldNo)
      FAO.FResultIndexFieldsList->SetStrings(p, unique);
  return unique;
}

void TADLResultMaterialization::KeepSpareResultTable(std::unique_ptr<TADLDataSet> result) {
  FSpareResultTable.reset();
  FPoolableTable = nullptr;
  TADLTable* table = ResultTable(result.get());
  if (table == nullptr || !table->Temporary() || table->Handle() == nullptr || table->IsProjectionSet() ||
      FAO.HasOrderBy() || FTopApplied || FAO.FDistinctApplied || !FAO.FResultTableName.empty())
    return;
  static_cast<void>(result.release());
  FSpareResultTable.reset(table);
}

bool TADLResultMaterialization::ReuseSpareResultTable() {
  std::unique_ptr<TADLTable> spare = std::move(FSpareResultTable);
  // The columns, their stored names and the links' display names are
  // those of the fill that made the table: the tree is the same, so the
  // column count must be too.
  const auto columns = static_cast<std::size_t>(FAO.FResultFieldsOrder->ItemCount);
  if (spare == nullptr || FAO.FResultDataset != nullptr || static_cast<std::size_t>(spare->FieldCount()) != columns ||
      FStoredColumnNames.size() != columns || !spare->EmptyOpenTemporaryTable())
    return false;
  TADLTable& table = *spare;
  FAO.FResultDataset = std::move(spare);
  FResultTableCreated = true;
  StartAppending(table);
  return true;
}

void TADLResultMaterialization::StartAppending(TADLTable& table) {
  // A temporary table takes whole rows from the appender, its indexes
  // built once when first read.
  if (FFastRowPath && table.Temporary()) {
    FRowAppender = table.RowAppender();
    FAppendCursor = table.Handle();
    const TADLFieldDefs& defs = *FAppendCursor->FieldDefs();
    FColumnDefs.resize(static_cast<std::size_t>(defs.Count()));
    FColumnWrites.resize(static_cast<std::size_t>(defs.Count()));
    for (int32_t k = 0; k < defs.Count(); ++k) {
      FColumnDefs[static_cast<std::size_t>(k)] = defs.GetDef(k);
      FColumnWrites[static_cast<std::size_t>(k)] = FRowAppender->ColumnWrite(k);
    }
  }
}

void TADLResultMaterialization::NameColumns() {
  FStoredColumnNames.clear();
  FStoredColumnNames.reserve(static_cast<std::size_t>(FAO.FResultFieldsOrder->ItemCount));
  for (int32_t k = 0; k < FAO.FResultFieldsOrder->ItemCount; ++k) {
    const int32_t fieldNo = FAO.FResultFieldsOrder->Items[static_cast<std::size_t>(k)];
    std::u16string name = UniqueColumnName(fieldNo, FStoredColumnNames);
    // A sort column whose name would split the index's field list is
    // stored under a name of its own; the projection after sorting shows
    // it under its name again.
    if (FAO.FResultIndexFieldNumbers && FAO.FResultIndexFieldNumbers->IsValueExists(fieldNo) &&
        name.find_first_of(u";,") != std::u16string::npos) {
      std::u16string stored;
      do stored = rtl::AnsiToWide(GenerateUniqueName("SORT_COLUMN_"));
      while (IsDefinedName(FStoredColumnNames, stored));
      for (int32_t p = 0; p < FAO.FResultIndexFieldNumbers->ItemCount; ++p)
        if (FAO.FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)] == fieldNo)
          FAO.FResultIndexFieldsList->SetStrings(p, stored);
      name = stored;
    }
    FStoredColumnNames.push_back(std::move(name));
  }
}

std::u16string TADLResultMaterialization::ResultShape() const {
  std::size_t length = 32;
  for (const std::u16string& name : FStoredColumnNames) length += name.size() + 12;
  std::u16string shape;
  shape.reserve(length);
  for (std::size_t k = 0; k < FStoredColumnNames.size(); ++k) {
    const TADLFieldLink& link = FAO.Link(FAO.FResultFieldsOrder->Items[k]);
    AppendShapeName(shape, FStoredColumnNames[k]);
    AppendShapeNumber(shape, static_cast<int32_t>(PlainFieldType(link.FieldType)));
    AppendShapeNumber(shape, link.FieldSize);
    AppendShapeNumber(shape, link.BLOBCompressionAlgorithm);
    AppendShapeNumber(shape, link.BLOBCompressionMode);
    AppendShapeNumber(shape, link.BLOBBlockSize);
  }
  // The sort index.
  shape += u'|';
  const int32_t parts = FOrderBy ? FAO.FResultIndexFieldsList->Count() : 0;
  for (int32_t p = 0; p < parts; ++p) {
    AppendShapeName(shape, FAO.FResultIndexFieldsList->Strings(p));
    shape += FAO.FResultIndexAscDescFieldsList->Strings(p) == u"DESC" ? u'D' : u'A';
    shape += FAO.FResultIndexCaseInsFieldsList->Strings(p) == u"NO_CASE" ? u'I' : u'C';
  }
  shape += u'|';
  shape += FAO.FCaseInsensitive ? u'I' : u'C';
  shape += FOrderBy ? u'O' : u'-';
  // How the rows are chosen: an emptied table would serve either way, but
  // results that differ there never share one.
  shape += FDistinctAlgorithm != adaNone || FAO.FDistinctApplied ? u'D' : u'-';
  shape += FTopApplied ? u'T' : u'-';
  return shape;
}

bool TADLResultMaterialization::TakePooledResultTable() {
  TADLSession* session = DefaultSession();
  if (session == nullptr) return false;
  std::unique_ptr<TADLTable> table = session->ResultTables().Take(FPoolShape, FAO.Session());
  // One its database closed, or another cursor opened by its name, is not
  // taken as new.
  if (table == nullptr || !table->RenameOpenTemporaryTable()) return false;
  // A table kept had its sort index: the key fitted then as it does now.
  FSortWithoutIndex = false;
  FPoolableTable = table.get();
  FAO.FResultDataset = std::move(table);
  FResultTableCreated = true;
  StartAppending(*FPoolableTable);
  return true;
}

void TADLResultMaterialization::PoolResultTable(std::unique_ptr<TADLDataSet>& result) noexcept {
  if (FPoolableTable == nullptr || result.get() != FPoolableTable || FStream != nullptr) return;
  TADLSession* session = DefaultSession();
  if (session == nullptr) return;
  std::unique_ptr<TADLTable> table(static_cast<TADLTable*>(result.release()));
  FPoolableTable = nullptr;
  try {
    session->ResultTables().Keep(std::move(FPoolShape), FAO.Session(), std::move(table));
  } catch (const rtl::Exception&) {
    // Not kept: the table has gone as it would have with its tree.
  } catch (const std::bad_alloc&) {
  }
}

void TADLResultMaterialization::CreateResultTable() {
  FPoolableTable = nullptr;
  if (ReuseSpareResultTable()) return;
  TADLTable* table = ResultTable(FAO.FResultDataset.get());
  NameColumns();
  // A statement's temporary result may take a table an earlier statement
  // of its shape left.
  const bool poolable = table == nullptr && FAO.FResultTableName.empty() && StatementResult();
  if (poolable) {
    FPoolShape = ResultShape();
    if (TakePooledResultTable()) return;
  }
  if (table == nullptr) {
    FAO.FResultDataset = NewResultTable(!FAO.FResultTableName.empty() && !FApplyTopWillCopyToResultTable);
    table = ResultTable(FAO.FResultDataset.get());
  } else {
    table->Close();
    table->ClearDefinitions();
  }
  TADLAdvFieldDefs& columns = table->EditAdvFieldDefs();
  for (std::size_t k = 0; k < FStoredColumnNames.size(); ++k) {
    const TADLFieldLink& link = FAO.Link(FAO.FResultFieldsOrder->Items[k]);
    TADLAdvFieldDef* column = columns.Add(FStoredColumnNames[k], PlainFieldType(link.FieldType), link.FieldSize, false);
    column->BlobCompressionAlgorithm = CompressionAlgorithmFromOrdinal(link.BLOBCompressionAlgorithm);
    column->BlobCompressionMode = link.BLOBCompressionMode;
    if (link.BLOBBlockSize > 0) column->BlobBlockSize = link.BLOBBlockSize;
  }
  FSortWithoutIndex = FOrderBy && !ResultSortKeyFitsIndex(columns, SortKey());
  if (FOrderBy && !FSortWithoutIndex) {
    // The table's only index: its name need only be its own, and it goes
    // to the engine as given rather than as a field list parsed again.
    TADLIndexDef& index = *table->EditAdvIndexDefs().AddCreated();
    index.SetName(ResultIndexName);
    index.SetIndexType(itBTree);
    const int32_t parts = FAO.FResultIndexFieldsList->Count();
    index.SetColumnCount(parts);
    for (int32_t p = 0; p < parts; ++p) {
      TADLIndexColumn& column = index.GetIndexColumn(p);
      column.SetFieldName(FAO.FResultIndexFieldsList->Strings(p));
      column.SetDescending(FAO.FResultIndexAscDescFieldsList->Strings(p) == u"DESC");
      column.SetCaseInsensitive(FAO.FResultIndexCaseInsFieldsList->Strings(p) == u"NO_CASE");
    }
  }
  table->SetCaseInsensitive(FAO.FCaseInsensitive);
  CreateAndOpen(*table, FResultTableCreated);
  if (poolable && !FSortWithoutIndex) FPoolableTable = table;
  StartAppending(*table);
}

bool TADLResultMaterialization::IsUniqueByRecordHash() {
  FRecordComparison->CalculateRecordHash();
  return FRecordComparison->AppendRecordHash();
}


void TADLResultMaterialization::Finish() {
  EndStream();
  FRowAppender.reset();
  FAppendCursor = nullptr;
  FCastValue.reset();
  FFieldValue.reset();
  FDistinctFieldValues.clear();
  FRecordComparison.reset();
}

void TADLResultMaterialization::DiscardResult() {
  FPoolableTable = nullptr;
  if (TADLTable* table = ResultTable(FAO.FResultDataset.get())) {
    DiscardTable(*table, FResultTableCreated);
    FAO.FResultDataset.reset();
  }
}

void TADLResultMaterialization::Fill() {
  FFillStarted = false;
  FRowsSeen = 0;
  FRowsAdded = 0;
  FRowsInOrder = false;
  const bool appended = FRowAppender != nullptr;
  if (FillRows(CanStream() ? FirstStreamedRows : -1))
    StartStream();
  else
    FRowAppender.reset();  // while its cursor surely lives
  // A statement's sorted result is put in order by renumbering its rows
  // before they are read, where it can be: its index need not be built.
  if (appended && FOrderBy && !FSortWithoutIndex && FAO.FActivateIndexAfterMaterialize && StatementResult() &&
      FRowsAdded > 1)
    FRowsInOrder = SortRowsByIndex();
  // The dataset reads the rows written from the start.
  if (appended) FAO.FResultDataset->First();
}

bool TADLResultMaterialization::FillRows(int64_t limit) {
  const bool topWhileFilling = FTopApplied && FTopInside;
  if (!FFillStarted) {
    FAO.InternalFirst();
    FFillStarted = true;
    // After the start: a join plans its sides there.
    ResolveColumnPaths();
  }
  // A row not offered yet stays current for the next call.
  for (int64_t added = 0; !FAO.InternalEof(); FAO.InternalNext()) {
    if (limit >= 0 && added >= limit) return true;
    if (topWhileFilling && FAO.FTopRowCount >= 0 && FRowsAdded >= FAO.FTopRowCount) break;
    if (FAO.IsRecordAccepted() && OfferRow(FRowsSeen)) {
      ++FRowsAdded;
      ++added;
    }
  }
  return false;
}

bool TADLResultMaterialization::CanStream() const {
  // Rows that need nothing of the rows after them: no sort, no duplicate
  // test, no TOP, no INTO, on a temporary table filled by appends. A tree
  // that runs again (a sub-query among them) fills whole.
  return FStreamingAllowed && FRowAppender != nullptr && FAO.FIsRootAO && !FAO.ReExecution().Parametrized() &&
         FAO.FResultTableName.empty() && !FOrderBy && !FTopApplied && FDistinctAlgorithm == adaNone &&
         FAO.CanStreamResult() && TemporaryTableOf(FAppendCursor) != nullptr;
}

void TADLResultMaterialization::StartStream() {
  // Its tree goes with its stream, as its rows end.
  FPoolableTable = nullptr;
  FStreamTable = TemporaryTableOf(FAppendCursor);
  auto stream = std::make_unique<TADLResultStream>(*this, *FAppendCursor);
  FStream = stream.get();
  FStreamTable->SetPendingRows(std::move(stream));
}

bool TADLResultMaterialization::FillMore(int64_t count) {
  // The sources stay read-locked from the first batch to the last.
  if (FillRows(count)) return true;
  // The last row is in: the stream goes with this answer, and what the
  // fill needed with it, its sources' lock first.
  FAO.UnlockTable();
  FStream = nullptr;
  FStreamTable = nullptr;
  FAO.FIsMaterialized = true;
  FAO.FinishMaterialization();
  return false;
}

void TADLResultMaterialization::EndStream() noexcept {
  if (FStream == nullptr) return;
  FStream->ForgetFill();
  FStream = nullptr;
  std::exchange(FStreamTable, nullptr)->DropPendingRows();
}

void TADLResultMaterialization::HandOverTree(std::unique_ptr<TADLAO> root) {
  ADL_ASSERT(FStream != nullptr && root.get() == &FAO);
  FStream->TakeTree(std::move(root));
}

void TADLResultMaterialization::AppendValue(int32_t k, const TADLVariant& value) {
  if (!FRowAppender) {
    static_cast<TADLTable*>(FAO.FResultDataset.get())->SetFieldValue(value, k, false);
    return;
  }
  if (value.IsNull()) {
    FRowAppender->SetNull(k);
    return;
  }
  const TADLBaseFieldType type = FColumnDefs[static_cast<std::size_t>(k)]->BaseFieldType();
  const TADLVariant* typed = &value;
  if (value.DataType() != type && !(IsBLOBFieldType(type) && value.IsBlob()) &&
      !IsSameTextForm(value.DataType(), type)) {
    if (!FCastValue) FCastValue = std::make_unique<TADLVariant>();
    FCastValue->Assign(&value, true);
    FCastValue->Cast(type);
    typed = FCastValue.get();
  }
  // Text into a byte or BLOB column counts to its end.
  const bool measured = (IsBLOBFieldType(type) || type == bftBytes || type == bftVarBytes) &&
                        typed->IsStringDataType() && !typed->IsBlob();
  AppendData(k, typed->PData(),
             measured ? typed->StrLen() * (typed->IsWideStringDataType() ? 2 : 1) : typed->DataSize());
}

void TADLResultMaterialization::AppendData(int32_t k, const void* data, int32_t size) {
  // A text ends at its first zero unit: the value's whole buffer is handed
  // over rather than measured twice.
  FRowAppender->SetColumnBytes(k, FColumnWrites[static_cast<std::size_t>(k)],
                               {static_cast<const uint8_t*>(data), static_cast<std::size_t>(size)});
}

bool TADLResultMaterialization::AppendDatasetField(int32_t k, TADLDataSet& dataset, int32_t fieldNo) {
  const TADLFieldDef& column = *FColumnDefs[static_cast<std::size_t>(k)];
  if (FColumnWrites[static_cast<std::size_t>(k)] == TADLColumnWrite::BLOB)
    return dataset.ReadFieldBLOBBytes(fieldNo, [&](std::span<const uint8_t> bytes) { FRowAppender->SetBytes(k, bytes); });
  std::span<uint8_t> bytes;
  const TADLFieldDef* def = dataset.FieldValueBytes(fieldNo, bytes);
  // A value of another type is read as a value, to be converted.
  if (def == nullptr || def->BaseFieldType() != column.BaseFieldType()) return false;
  if (bytes.data() == nullptr)
    FRowAppender->SetNull(k);
  else
    AppendData(k, bytes.data(), static_cast<int32_t>(bytes.size()));
  return true;
}

void TADLResultMaterialization::ResolveColumnPaths() {
  const auto columns = static_cast<std::size_t>(FAO.FResultFieldsOrder->ItemCount);
  FColumnPaths.resize(columns);
  for (std::size_t k = 0; k < columns; ++k) {
    TADLFieldPath& path = FColumnPaths[k];
    path.Clear();
    if (FRowAppender) FAO.ResolveFieldPath(FAO.FResultFieldsOrder->Items[k], path);
  }
}

void TADLResultMaterialization::AppendField(int32_t k, int32_t fieldNo) {
  if (FRowAppender) {
    const TADLRowValueSource source = FColumnPaths[static_cast<std::size_t>(k)].Locate();
    switch (source.Kind) {
      case TADLRowValueSource::rvsNull: FRowAppender->SetNull(k); return;
      case TADLRowValueSource::rvsValue:
      case TADLRowValueSource::rvsResult: AppendValue(k, *source.Value); return;
      case TADLRowValueSource::rvsDatasetField:
        if (AppendDatasetField(k, *source.Dataset, source.FieldNo)) return;
        break;
      case TADLRowValueSource::rvsUnknown: break;
    }
  }
  FAO.GetFieldValue(*FFieldValue, fieldNo, false, true);
  AppendValue(k, *FFieldValue);
  FFieldValue->SetNull(FFieldValue->DataType());
}

void TADLResultMaterialization::BeginResultRow() {
  if (FRowAppender)
    FRowAppender->BeginRow();
  else
    FAO.FResultDataset->Append();
}

void TADLResultMaterialization::PostResultRow() {
  if (FRowAppender)
    FRowAppender->Post();
  else
    FAO.FResultDataset->Post();
}

bool TADLResultMaterialization::OfferRow(int64_t& rowsSeen) {
  const int32_t columns = FAO.FResultFieldsOrder->ItemCount;
  auto fieldNoOf = [&](int32_t k) { return FAO.FResultFieldsOrder->Items[static_cast<std::size_t>(k)]; };
  auto skippedByFirstRow = [&] {
    if (!FTopApplied || !FTopInside || FAO.FFirstRowNo < 0) return false;
    return ++rowsSeen < FAO.FFirstRowNo;
  };
  if (FDistinctAlgorithm != adaByRecordHash) {
    if (skippedByFirstRow()) return false;
    BeginResultRow();
    for (int32_t k = 0; k < columns; ++k) AppendField(k, fieldNoOf(k));
    PostResultRow();
    return true;
  }
  // The values are held until the row is decided: the duplicate test
  // compares them with the earlier rows of the same hash.
  struct TClear {
    std::vector<std::unique_ptr<TADLVariant>>& Values;
    ~TClear() {
      for (auto& value : Values) value->Clear(bftUnknown);
    }
  } clear{FDistinctFieldValues};
  for (int32_t k = 0; k < columns; ++k) {
    TADLVariant& value = *FDistinctFieldValues[static_cast<std::size_t>(k)];
    FAO.GetFieldValue(value, fieldNoOf(k), false, true);
    if (k < FAO.FResultFieldCount) FRecordComparison->AddFieldHash(value, fieldNoOf(k));
  }
  // A skipped row keeps its hash: its duplicates are not added later.
  if (!FAO.IsUniqueByRecordHash() || skippedByFirstRow()) return false;
  BeginResultRow();
  for (int32_t k = 0; k < columns; ++k) AppendValue(k, *FDistinctFieldValues[static_cast<std::size_t>(k)]);
  PostResultRow();
  return true;
}

TADLResultSortKey TADLResultMaterialization::SortKey() const {
  return {*FAO.FResultIndexFieldsList, *FAO.FResultIndexAscDescFieldsList, *FAO.FResultIndexCaseInsFieldsList};
}

void TADLResultMaterialization::AfterFill() {
  if (FSortWithoutIndex)
    ReplaceResultByCopy(false, [&](TADLTable& source, TADLTable& copy) { AppendRowsSorted(source, copy, SortKey()); });
  TADLTable* table = ResultTable(FAO.FResultDataset.get());
  if (FAO.FActivateIndexAfterMaterialize && FOrderBy && !FSortWithoutIndex && table != nullptr) {
    // Read only: a restructure copy of the definitions is not taken.
    const rtl::TIndexDefs& indexDefs = std::as_const(*table).IndexDefs();
    const int32_t indexCount = indexDefs.Count();
    if (indexCount != 1) throw EADLException(11385, msg::SInvalidResultIndexCount, {indexCount});
    // A statement's result of one row or none is in order as it stands, as
    // is one whose rows the fill put in order: its index is not built. A
    // sub-query's result is searched by its index. A statement's result is
    // read next by its query, which starts from the first row: the table
    // need not read its current one again.
    const std::u16string name = indexDefs[0]->Name();
    if (!StatementResult())
      table->SetIndexName(name);
    else if (FRowsAdded > 1 && !FRowsInOrder)
      table->SetIndexNameUnread(name);
  }
  const int32_t visible = FAO.FResultFieldCount > 0 ? FAO.FResultFieldCount : FAO.FResultFieldsOrder->ItemCount;
  bool renamed = false;
  for (int32_t k = 0; k < visible; ++k)
    renamed = renamed || FStoredColumnNames[static_cast<std::size_t>(k)] !=
                             FAO.Link(FAO.FResultFieldsOrder->Items[static_cast<std::size_t>(k)]).ResultName();
  if (renamed || visible < FAO.FResultFieldsOrder->ItemCount) {
    TADLWideStringList names, aliases;
    for (int32_t k = 0; k < visible; ++k) {
      names.Add(FStoredColumnNames[static_cast<std::size_t>(k)]);
      aliases.Add(FAO.Link(FAO.FResultFieldsOrder->Items[static_cast<std::size_t>(k)]).ResultName());
    }
    FAO.FResultDataset->ApplyProjection(names, aliases);
  }
  if (FApplyTopWillCopyToResultTable && !FTopApplied) {
    FAO.FFirstRowNo = 1;
    FAO.FTopRowCount = FAO.FResultDataset->RecordCount();
    CopyResult();
  } else if (FTopApplied && !FTopInside) {
    CopyResult();
  }
  // A streaming operator still makes its rows: materialised with its last.
  FAO.FIsMaterialized = FStream == nullptr;
  if (!StatementResult()) FAO.ReleaseSources(true);
}

bool TADLResultMaterialization::StatementResult() const { return FAO.FIsRootAO && !FAO.ReExecution().SubQuery(); }

bool TADLResultMaterialization::SortRowsByIndex() {
  TADLTemporaryTableData* data = TemporaryTableOf(FAppendCursor);
  return data != nullptr && data->SortRecordsByPendingIndex(ResultIndexName);
}

void TADLResultMaterialization::CopyResult() {
  ReplaceResultByCopy(FApplyTopWillCopyToResultTable, [&](TADLTable& source, TADLTable& copy) {
    const int32_t columns = copy.AdvFieldDefs().Count();
    TADLVariant value;
    int64_t copied = 0;
    int64_t rowNo = 1;
    for (source.First(); !source.Eof(); source.Next(), ++rowNo) {
      if (FAO.FTopRowCount >= 0 && copied >= FAO.FTopRowCount) break;
      if (FAO.FFirstRowNo >= 0 && rowNo < FAO.FFirstRowNo) continue;
      copy.Append();
      for (int32_t c = 0; c < columns; ++c) {
        source.GetFieldValue(value, c, false, false);
        copy.SetFieldValue(value, c, false);
      }
      copy.Post();
      ++copied;
    }
  });
}

void TADLResultMaterialization::ReplaceResultByCopy(bool intoTarget,
                                                     const std::function<void(TADLTable&, TADLTable&)>& fill) {
  auto& source = static_cast<TADLTable&>(*FAO.FResultDataset);
  std::unique_ptr<TADLTable> copy = NewResultTable(intoTarget);
  bool created = false;
  try {
    TADLCursor& cursor = *source.Handle();
    EngineFieldDefsToAdvFieldDefs(*cursor.VisibleFieldDefs(), *cursor.FieldDefs(), *cursor.ConstraintDefs(),
                                  copy->EditAdvFieldDefs());
    CreateAndOpen(*copy, created);
    fill(source, *copy);
    copy->First();
  } catch (...) {
    DiscardTable(*copy, created);
    throw;
  }
  FPoolableTable = nullptr;
  FAO.FResultDataset = std::move(copy);
}

}  // namespace adl
