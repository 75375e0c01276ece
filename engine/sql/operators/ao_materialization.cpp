// How an operator turns its rows into a result table: the table is defined
// from the result columns (the sort index too, selected only once the rows
// are in), filled row by row with DISTINCT and a TOP without ORDER BY
// applied on the way, sorted, cut to its visible columns, cut by a TOP after
// sorting or copied into the SELECT INTO table, and the operator's links
// then read it.
#include <algorithm>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/table/table.h"
#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/ao.h"
#include "engine/storage/cursor/row_appender.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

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

// Result tables never generate values: an auto-increment column becomes
// the plain type of the same storage.
TADLAdvancedFieldType PlainFieldType(TADLAdvancedFieldType type) {
  return IsAutoIncAdvancedFieldType(type) ? BaseFieldTypeToAdvancedFieldType(AdvancedFieldTypeToBaseFieldType(type))
                                          : type;
}

}  // namespace

std::unique_ptr<TADLTable> TADLAO::NewResultTable(bool intoTarget) const {
  auto table = std::make_unique<TADLTable>(nullptr);
  if (intoTarget) {
    table->SetInMemory(FResultInMemory);
    if (!FResultDatabaseName.empty()) table->SetDatabaseName(FResultDatabaseName);
    table->SetTableName(FResultTableName);
  } else {
    table->SetInMemory(false);
    table->SetTemporary(true);
  }
  table->SetCaseInsensitive(FCaseInsensitive);
  return table;
}

bool TADLAO::HasOrderBy() const { return FResultIndexFieldsList && FResultIndexFieldsList->Count() > 0; }

void TADLAO::PrepareMaterialization() {
  if (FDistinctApplied)
    ChooseDistinctAlgorithm();
  else
    FFieldValue = std::make_unique<TADLVariant>();
  if (FResultFieldCount == 0)
    for (int32_t i = 0; i < FFieldCount; ++i)
      if (!Link(i).IsHidden) FResultFieldsOrder->Add(i);
  if (FDistinctAlgorithm != adaNone) {
    FDistinctFieldValues.clear();
    for (int32_t k = 0; k < FResultFieldsOrder->ItemCount; ++k)
      FDistinctFieldValues.push_back(std::make_unique<TADLVariant>());
  }
  if (NeedsRecordComparison())
    FRecordComparison = std::make_unique<TADLRecordComparison>(
        FFieldCount, static_cast<int32_t>(std::clamp<int64_t>(RecordCount(), 0, INT32_MAX)));
  FTopApplied = IsTopSet();
  FTopInside = FTopApplied && !HasOrderBy();
  FApplyTopWillCopyToResultTable = !FResultTableName.empty() && ((FTopApplied && !FTopInside) || HasOrderBy());
}

std::u16string TADLAO::UniqueColumnName(int32_t fieldNo, const TADLAdvFieldDefs& defined) {
  TADLFieldLink& link = Link(fieldNo);
  const std::u16string name = link.ResultName();
  if (defined.IndexOf(name) < 0) return name;
  const std::u16string base = (link.TableAlias.empty() ? link.TableName : link.TableAlias) + u"_" + name;
  std::u16string unique = base;
  for (int32_t k = 1; defined.IndexOf(unique) >= 0; ++k) unique = base + u"_" + rtl::AnsiToWide(std::to_string(k));
  link.DisplayName = unique;
  for (int32_t p = 0; FResultIndexFieldNumbers && p < FResultIndexFieldNumbers->ItemCount; ++p)
    if (FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)] == fieldNo)
      FResultIndexFieldsList->SetStrings(p, unique);
  return unique;
}

void TADLAO::KeepSpareResultTable(std::unique_ptr<TADLDataSet> result) {
  FSpareResultTable.reset();
  TADLTable* table = ResultTable(result.get());
  if (table == nullptr || !table->Temporary() || table->Handle() == nullptr || table->IsProjectionSet() ||
      HasOrderBy() || FTopApplied || FDistinctApplied || !FResultTableName.empty())
    return;
  static_cast<void>(result.release());
  FSpareResultTable.reset(table);
}

bool TADLAO::ReuseSpareResultTable() {
  std::unique_ptr<TADLTable> spare = std::move(FSpareResultTable);
  // The columns, their stored names and the links' display names are
  // those of the fill that made the table: the tree is the same, so the
  // column count must be too.
  const auto columns = static_cast<std::size_t>(FResultFieldsOrder->ItemCount);
  if (spare == nullptr || FResultDataset != nullptr || static_cast<std::size_t>(spare->FieldCount()) != columns ||
      FStoredColumnNames.size() != columns || !spare->EmptyOpenTemporaryTable())
    return false;
  TADLTable& table = *spare;
  FResultDataset = std::move(spare);
  FResultTableCreated = true;
  StartAppending(table);
  return true;
}

void TADLAO::StartAppending(TADLTable& table) {
  // A temporary table takes whole rows from the appender, its indexes
  // built once when first read.
  if (FFastRowPath && table.Temporary()) {
    FRowAppender = table.RowAppender();
    FCastValue = std::make_unique<TADLVariant>();
  }
}

void TADLAO::CreateResultTable() {
  if (ReuseSpareResultTable()) return;
  TADLTable* table = ResultTable(FResultDataset.get());
  if (table == nullptr) {
    FResultDataset = NewResultTable(!FResultTableName.empty() && !FApplyTopWillCopyToResultTable);
    table = ResultTable(FResultDataset.get());
  } else {
    table->Close();
    table->ClearDefinitions();
  }
  TADLAdvFieldDefs& columns = table->EditAdvFieldDefs();
  FStoredColumnNames.clear();
  for (int32_t k = 0; k < FResultFieldsOrder->ItemCount; ++k) {
    const int32_t fieldNo = FResultFieldsOrder->Items[static_cast<std::size_t>(k)];
    std::u16string name = UniqueColumnName(fieldNo, columns);
    // A sort column whose name would split the index's field list is
    // stored under a name of its own; the projection after sorting shows
    // it under its name again.
    if (FResultIndexFieldNumbers && FResultIndexFieldNumbers->IsValueExists(fieldNo) &&
        name.find_first_of(u";,") != std::u16string::npos) {
      std::u16string stored;
      do stored = rtl::AnsiToWide(GenerateUniqueName("SORT_COLUMN_"));
      while (columns.IndexOf(stored) >= 0);
      for (int32_t p = 0; p < FResultIndexFieldNumbers->ItemCount; ++p)
        if (FResultIndexFieldNumbers->Items[static_cast<std::size_t>(p)] == fieldNo)
          FResultIndexFieldsList->SetStrings(p, stored);
      name = stored;
    }
    FStoredColumnNames.push_back(name);
    const TADLFieldLink& link = Link(fieldNo);
    TADLAdvFieldDef* column = columns.Add(name, PlainFieldType(link.FieldType), link.FieldSize, false);
    column->BlobCompressionAlgorithm = CompressionAlgorithmFromOrdinal(link.BLOBCompressionAlgorithm);
    column->BlobCompressionMode = link.BLOBCompressionMode;
    if (link.BLOBBlockSize > 0) column->BlobBlockSize = link.BLOBBlockSize;
  }
  if (HasOrderBy()) {
    std::u16string fields, descFields, caseInsFields;
    for (int32_t p = 0; p < FResultIndexFieldsList->Count(); ++p) {
      const std::u16string name = FResultIndexFieldsList->Strings(p);
      auto add = [&](std::u16string& list) { list += (list.empty() ? u"" : u";") + name; };
      add(fields);
      if (FResultIndexAscDescFieldsList->Strings(p) == u"DESC") add(descFields);
      if (FResultIndexCaseInsFieldsList->Strings(p) == u"NO_CASE") add(caseInsFields);
    }
    std::u16string indexName;
    do indexName = rtl::AnsiToWide(GenerateUniqueName("TEMPORARY_TABLE_INDEX_"));
    while (table->IndexDefs().IndexOf(indexName) >= 0);
    rtl::TIndexDef* index = table->IndexDefs().Add(indexName, fields, {});
    index->SetDescFields(descFields);
    index->SetCaseInsFields(caseInsFields);
  }
  table->SetCaseInsensitive(FCaseInsensitive);
  table->CreateTable();
  FResultTableCreated = true;
  table->Open();
  StartAppending(*table);
}

bool TADLAO::IsUniqueByRecordHash() {
  FRecordComparison->CalculateRecordHash();
  return FRecordComparison->AppendRecordHash();
}

void TADLAO::Materialize() {
  if (FIsMaterialized) return;
  FResultTableCreated = false;
  try {
    PrepareMaterialization();
    CreateResultTable();
    FillResultTable();
    if (FParametrized && !FMaterializationDataSaved) SaveMaterializationData();
    AfterFill();
  } catch (...) {
    FinishMaterialization();
    if (TADLTable* table = ResultTable(FResultDataset.get())) {
      DiscardTable(*table, FResultTableCreated);
      FResultDataset.reset();
    }
    throw;
  }
  FinishMaterialization();
}

void TADLAO::FinishMaterialization() {
  FRowAppender.reset();
  FCastValue.reset();
  FFieldValue.reset();
  FDistinctFieldValues.clear();
  FRecordComparison.reset();
}

void TADLAO::FillResultTable() {
  int64_t rowsSeen = 0;
  int64_t rowsAdded = 0;
  const bool topWhileFilling = FTopApplied && FTopInside;
  for (First(); !Eof(); Next()) {
    if (topWhileFilling && FTopRowCount >= 0 && rowsAdded >= FTopRowCount) break;
    if (IsRecordAccepted() && OfferRow(rowsSeen)) ++rowsAdded;
  }
  // The appender goes while its cursor surely lives; the dataset then reads
  // the rows it wrote from the start.
  if (FRowAppender) {
    FRowAppender.reset();
    FResultDataset->First();
  }
}

void TADLAO::AppendValue(int32_t k, const TADLVariant& value) {
  if (!FRowAppender) {
    static_cast<TADLTable*>(FResultDataset.get())->SetFieldValue(value, k, false);
    return;
  }
  if (value.IsNull()) {
    FRowAppender->SetNull(k);
    return;
  }
  const TADLFieldDef& def = *FResultDataset->Handle()->FieldDefs()->GetDef(k);
  const TADLBaseFieldType type = def.BaseFieldType();
  const TADLVariant* typed = &value;
  if (value.DataType() != type && !(IsBLOBFieldType(type) && value.IsBlob())) {
    FCastValue->Assign(&value, true);
    FCastValue->Cast(type);
    typed = FCastValue.get();
  }
  const void* data = typed->PData();
  if (IsBLOBFieldType(type) || type == bftBytes || type == bftVarBytes) {
    const int32_t size = typed->IsStringDataType() && !typed->IsBlob()
                             ? typed->StrLen() * (typed->IsWideStringDataType() ? 2 : 1)
                             : typed->DataSize();
    FRowAppender->SetBytes(k, {static_cast<const uint8_t*>(data), static_cast<std::size_t>(size)});
  } else if (IsWideStringFieldType(type)) {
    FRowAppender->SetWideText(k, {static_cast<const char16_t*>(data), static_cast<std::size_t>(typed->StrLen())});
  } else if (IsStringFieldType(type)) {
    FRowAppender->SetText(k, {static_cast<const char*>(data), static_cast<std::size_t>(typed->StrLen())});
  } else {
    // Fixed-width values are stored as their bytes.
    const TADLRecordView record = FRowAppender->Record();
    record.WriteValue(def, data, typed->DataSize());
    record.SetFieldNull(k, false);
  }
}

void TADLAO::BeginResultRow() {
  if (FRowAppender)
    FRowAppender->BeginRow();
  else
    FResultDataset->Append();
}

void TADLAO::PostResultRow() {
  if (FRowAppender)
    FRowAppender->Post();
  else
    FResultDataset->Post();
}

bool TADLAO::OfferRow(int64_t& rowsSeen) {
  const int32_t columns = FResultFieldsOrder->ItemCount;
  auto fieldNoOf = [&](int32_t k) { return FResultFieldsOrder->Items[static_cast<std::size_t>(k)]; };
  auto skippedByFirstRow = [&] {
    if (!FTopApplied || !FTopInside || FFirstRowNo < 0) return false;
    return ++rowsSeen < FFirstRowNo;
  };
  if (FDistinctAlgorithm != adaByRecordHash) {
    if (skippedByFirstRow()) return false;
    BeginResultRow();
    for (int32_t k = 0; k < columns; ++k) {
      GetFieldValue(*FFieldValue, fieldNoOf(k), false, true);
      AppendValue(k, *FFieldValue);
      FFieldValue->SetNull(FFieldValue->DataType());
    }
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
    GetFieldValue(value, fieldNoOf(k), false, true);
    if (k < FResultFieldCount) FRecordComparison->AddFieldHash(value, fieldNoOf(k));
  }
  // A skipped row keeps its hash: its duplicates are not added later.
  if (!IsUniqueByRecordHash() || skippedByFirstRow()) return false;
  BeginResultRow();
  for (int32_t k = 0; k < columns; ++k) AppendValue(k, *FDistinctFieldValues[static_cast<std::size_t>(k)]);
  PostResultRow();
  return true;
}

void TADLAO::AfterFill() {
  TADLTable* table = ResultTable(FResultDataset.get());
  if (FActivateIndexAfterMaterialize && HasOrderBy() && table != nullptr) {
    const int32_t indexCount = table->IndexDefs().Count();
    if (indexCount != 1) throw EADLException(11385, msg::SInvalidResultIndexCount, {indexCount});
    table->SetIndexName(table->IndexDefs()[0]->Name());
  }
  const int32_t visible = FResultFieldCount > 0 ? FResultFieldCount : FResultFieldsOrder->ItemCount;
  bool renamed = false;
  for (int32_t k = 0; k < visible; ++k)
    renamed = renamed || FStoredColumnNames[static_cast<std::size_t>(k)] !=
                             Link(FResultFieldsOrder->Items[static_cast<std::size_t>(k)]).ResultName();
  if (renamed || visible < FResultFieldsOrder->ItemCount) {
    TADLWideStringList names, aliases;
    for (int32_t k = 0; k < visible; ++k) {
      names.Add(FStoredColumnNames[static_cast<std::size_t>(k)]);
      aliases.Add(Link(FResultFieldsOrder->Items[static_cast<std::size_t>(k)]).ResultName());
    }
    FResultDataset->ApplyProjection(names, aliases);
  }
  if (FApplyTopWillCopyToResultTable && !FTopApplied) {
    FFirstRowNo = 1;
    FTopRowCount = FResultDataset->RecordCount();
    CopyResult();
  } else if (FTopApplied && !FTopInside) {
    CopyResult();
  }
  FIsMaterialized = true;
  if (!FIsRootAO || FSubQuery) ReleaseSources(true);
}

void TADLAO::CopyResult() {
  TADLDataSet& source = *FResultDataset;
  std::unique_ptr<TADLTable> copy = NewResultTable(FApplyTopWillCopyToResultTable);
  bool created = false;
  try {
    TADLCursor& cursor = *source.Handle();
    EngineFieldDefsToAdvFieldDefs(*cursor.VisibleFieldDefs(), *cursor.FieldDefs(), *cursor.ConstraintDefs(),
                                  copy->EditAdvFieldDefs());
    copy->CreateTable();
    created = true;
    copy->Open();
    const int32_t columns = copy->AdvFieldDefs().Count();
    TADLVariant value;
    int64_t copied = 0;
    int64_t rowNo = 1;
    for (source.First(); !source.Eof(); source.Next(), ++rowNo) {
      if (FTopRowCount >= 0 && copied >= FTopRowCount) break;
      if (FFirstRowNo >= 0 && rowNo < FFirstRowNo) continue;
      copy->Append();
      for (int32_t c = 0; c < columns; ++c) {
        source.GetFieldValue(value, c, false, false);
        copy->SetFieldValue(value, c, false);
      }
      copy->Post();
      ++copied;
    }
    copy->First();
  } catch (...) {
    DiscardTable(*copy, created);
    throw;
  }
  FResultDataset = std::move(copy);
}

void TADLAO::ReleaseSources(bool relink) {
  const int32_t resultColumns = FResultFieldCount > 0 ? FResultFieldCount : FResultFieldsOrder->ItemCount;
  for (int32_t i = 0; i < FFieldCount; ++i) {
    TADLFieldLink& link = Link(i);
    const int32_t position = FResultFieldsOrder->IndexOf(i);
    const bool toResult = relink && !link.IsHidden && position >= 0 && position < resultColumns;
    // A link left without its source reads as an invalid link, never as a
    // freed child's field.
    link.AO = nullptr;
    link.IsExpression = false;
    link.IsAggregate = false;
    link.Expr.reset();
    link.Dataset = toResult ? FResultDataset.get() : nullptr;
    if (toResult) link.FieldNo = position;
  }
  // A tree that runs again keeps its children; the saved links keep the
  // expressions.
  if (FParametrized) return;
  FLeftAO.reset();
  FRightAO.reset();
}

}  // namespace adl
