// The batch move runs in three stages: checks and preparation (the
// destination rebuilt for a copy, every mapped name resolved, the collecting
// tables created), the record loop inside the destination database's
// transactions, and putting both datasets back as they were. Nothing is
// written before every name of Mappings has been found.
#include "engine/dataset/table/batch_move.h"

#include <algorithm>
#include <optional>

#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/table/table.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/field/field.h"
#include "rtl/db/field/numeric_fields.h"

namespace adl {

namespace {

// The cap applies only to the part after "=", in UTF-16 units; a destination name, or a line
// without "=", is taken whole.
constexpr size_t kMaxSourceNameLength = 255;

// A line's destination and source names: split at the first "=", or one
// name for both.
std::pair<std::u16string, std::u16string> SplitMapping(const std::u16string& line) {
  // Later "=" signs stay in the source name: "A=B=C" gives destination "A" and source "B=C".
  const size_t equals = line.find(u'=');
  if (equals == std::u16string::npos) return {line, line};
  return {line.substr(0, equals), line.substr(equals + 1, kMaxSourceNameLength)};
}

// FieldNo counts from 1 while the mapped pairs count from 0, so the third field gives 2. FieldAt
// adds the 1 back.
int32_t FieldIndexByName(rtl::TDataSet& dataSet, const std::u16string& name) {
  return dataSet.FieldDefs()->Find(name)->FieldNo() - 1;
}

// Fields of this kind are moved through SetAsLargeInt instead of Assign, in CopyValues,
// FindDestinationRecord and Collect alike.
bool IsLargeint(const rtl::TField& field) { return dynamic_cast<const rtl::TLargeintField*>(&field) != nullptr; }

// The field bound to definition `index`; raises the framework's error for
// a definition without a field.
rtl::TField& FieldAt(rtl::TDataSet& dataSet, int32_t index) {
  rtl::TField* field = dataSet.FieldByNumber(index + 1);
  if (field == nullptr)
    rtl::DatabaseErrorFmt(u"Field '%s' not found", {(*dataSet.FieldDefs())[index]->Name()}, &dataSet);
  return *field;
}

// Takes the mode the caller asked for, not TRun::Mode, which a copy changes to batAppend. That way
// a copy still reports tbopBatchCopy.
TADLTableOperation ProgressOperation(TADLBatchMode mode) {
  switch (mode) {
    case batUpdate: return tbopBatchUpdate;
    case batAppendUpdate: return tbopBatchAppendUpdate;
    case batCopy: return tbopBatchCopy;
    case batDelete: return tbopBatchDelete;
    case batAppend: break;
  }
  return tbopBatchAppend;
}

}  // namespace

// What one Execute works with.
struct TADLBatchMove::TRun {
  // The mode the record loop follows. It starts as FMode and becomes batAppend once a copy has
  // rebuilt its destination.
  TADLBatchMode Mode = batAppend;
  std::vector<TFieldPair> Pairs;
  // Each of the three collecting tables stays null when its name is empty; Collect then only
  // counts.
  std::unique_ptr<TADLTable> ProblemTable;
  std::unique_ptr<TADLTable> KeyViolTable;
  std::unique_ptr<TADLTable> ChangedTable;
};

TADLBatchMove::TADLBatchMove(rtl::TComponent* owner)
    : rtl::TComponent(owner), FMappings(std::make_unique<rtl::TStringList>()) {}

// Clearing both links through the setters withdraws the free notifications, so neither dataset
// later notifies a destroyed component.
TADLBatchMove::~TADLBatchMove() {
  SetSource(nullptr);
  SetDestination(nullptr);
}

void TADLBatchMove::SetSource(TADLDataSet* value) {
  if (FSource == value) return;
  if (FSource != nullptr) FSource->RemoveFreeNotification(this);
  FSource = value;
  if (FSource != nullptr) FSource->FreeNotification(this);
}

void TADLBatchMove::SetDestination(TADLTable* value) {
  if (FDestination == value) return;
  if (FDestination != nullptr) FDestination->RemoveFreeNotification(this);
  FDestination = value;
  if (FDestination != nullptr) FDestination->FreeNotification(this);
}

// A removed dataset leaves a null pointer behind, which Execute rejects before doing anything.
// Both links are compared, since the setters do not stop one dataset from being set as both.
void TADLBatchMove::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation != rtl::opRemove) return;
  if (component == FSource) FSource = nullptr;
  if (component == FDestination) FDestination = nullptr;
}

void TADLBatchMove::CommitTransaction(TADLDatabase& database, bool flushFileBuffers) {
  database.Commit(flushFileBuffers);
}

// Execute calls this after a copy has rebuilt and reopened the destination, so destination names
// are looked up in the new structure.
std::vector<TADLBatchMove::TFieldPair> TADLBatchMove::MappedPairs() const {
  std::vector<TFieldPair> pairs;
  if (FMappings->Count() == 0) {
    // Without mappings, fields pair by position up to the shorter list: 5 source and 3 destination
    // fields give {0,0}, {1,1}, {2,2}, and the last two source fields are not moved.
    const int32_t n = std::min(FSource->FieldDefs()->Count(), FDestination->FieldDefs()->Count());
    for (int32_t i = 0; i < n; ++i) pairs.push_back({i, i});
    return pairs;
  }
  for (int32_t i = 0; i < FMappings->Count(); ++i) {
    const auto [destName, sourceName] = SplitMapping(FMappings->Strings(i));
    const int32_t source = FieldIndexByName(*FSource, sourceName);
    // With "Total=Amount", where Amount is the source's third field and Total the destination's
    // first, the pair is {2, 0}.
    pairs.push_back({source, FieldIndexByName(*FDestination, destName)});
  }
  return pairs;
}

// The destination of a copy takes the source's structure, with Mappings
// one field per line typed like the source field it names.
void TADLBatchMove::RebuildDestination() {
  FDestination->Close();
  FDestination->AssignDefinitions(*FSource);
  // The source's whole field list has been assigned by now; with mappings it is replaced by one
  // field for each line, in the order of the lines.
  if (FMappings->Count() > 0) {
    TADLAdvFieldDefs& fields = FDestination->EditAdvFieldDefs();
    fields.Clear();
    for (int32_t i = 0; i < FMappings->Count(); ++i) {
      const auto [destName, sourceName] = SplitMapping(FMappings->Strings(i));
      // The source names are looked up before CreateTable runs, so a lookup that raises leaves the
      // table not yet recreated.
      const TADLAdvFieldDef& def = *FSource->AdvFieldDefs().GetDef(FieldIndexByName(*FSource, sourceName));
      fields.Add(destName, def.DataType, def.Size, def.Required);
    }
  }
  // Definitions from before the rebuild must not outlive it: MappedPairs resolves names and
  // positions through this list after the table is opened again.
  FDestination->FieldDefs()->Clear();
  FDestination->CreateTable();
}

std::unique_ptr<TADLTable> TADLBatchMove::CreateCollectTable(const std::u16string& name, const TADLDataSet& model) {
  if (name.empty()) return nullptr;
  // Created without an owner, so the returned pointer alone decides when the component is
  // destroyed.
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetDatabaseName(FDestination->DatabaseName());
  table->SetInMemory(FDestination->InMemory());
  table->SetTableName(name);
  table->SetExclusive(true);
  // Only field definitions are taken over, no index, so records with the same key can gather here
  // side by side.
  table->EditAdvFieldDefs().Assign(model.AdvFieldDefs());
  table->CreateTable();
  table->Open();
  return table;
}

// Two nested clean-ups undo what was set up: the inner one restores positions while both datasets
// are still open, the outer one closes what was opened here and enables the controls again. Both
// run after a failure as well.
void TADLBatchMove::Execute() {
  if (FSource == nullptr || FDestination == nullptr || static_cast<TADLDataSet*>(FDestination) == FSource)
    rtl::DatabaseError(u"Invalid batch move parameters", this);
  // MoveRecords takes the processed count modulo FCommitCount, so zero must be stopped here.
  if (FUseTransactions && FCommitCount <= 0) rtl::DatabaseError(u"Invalid batch move commit count", this);
  // Both states are noted before anything is opened; the clean-up closes only a dataset that was
  // closed at the start.
  const bool sourceActive = FSource->Active();
  const bool destinationActive = FDestination->Active();
  TRun run;
  run.Mode = FMode;
  rtl::Finally(
      [&] {
        FSource->DisableControls();
        FDestination->DisableControls();
        if (!sourceActive) FSource->Open();
        FSource->CheckBrowseMode();
        rtl::TBookmark position;
        // A source opened only for this run is closed at the end, so it has no position worth
        // keeping.
        if (sourceActive) position = FSource->GetBookmark();
        rtl::Finally(
            [&] {
              if (FMode == batCopy) {
                RebuildDestination();
                // From here the fresh destination is simply appended to. FMode keeps batCopy,
                // which the progress event still reports.
                run.Mode = batAppend;
              }
              if (!FDestination->Active()) FDestination->Open();
              FDestination->CheckBrowseMode();
              // Records are matched through the fields of the active index, so without one an
              // update would have no key to search by.
              if ((FMode == batUpdate || FMode == batAppendUpdate) && FDestination->IndexFieldCount() < 1)
                rtl::DatabaseError(u"Invalid batch move - destination table should have active index for this mode",
                                   this);
              run.Pairs = MappedPairs();
              run.ProblemTable = CreateCollectTable(FProblemTableName, *FSource);
              run.KeyViolTable = CreateCollectTable(FKeyViolTableName, *FSource);
              // Modelled on the destination, because it receives destination records as they were
              // before the change. The other two receive source records.
              run.ChangedTable = CreateCollectTable(FChangedTableName, *FDestination);
              TADLDatabase& database = *FDestination->Database();
              if (FUseTransactions) database.StartTransaction();
              try {
                MoveRecords(run);
              } catch (...) {
                // The transaction may already be closed, for instance when a progress handler
                // raises just after a batch was committed. Batches committed earlier stay in the
                // destination.
                if (FUseTransactions && database.InTransaction()) database.Rollback();
                throw;
              }
            },
            [&] {
              if (destinationActive) FDestination->First();
              if (sourceActive) {
                FSource->GotoBookmark(position);
                FSource->FreeBookmark(position);
              }
            });
      },
      [&] {
        // The datasets are closed before the collecting tables are released, and controls come
        // back last, when everything is in its final state.
        if (!destinationActive) FDestination->Close();
        if (!sourceActive) FSource->Close();
        run.ProblemTable.reset();
        run.KeyViolTable.reset();
        run.ChangedTable.reset();
        FDestination->EnableControls();
        FSource->EnableControls();
      });
}

void TADLBatchMove::MoveRecords(TRun& run) {
  TADLDatabase& database = *FDestination->Database();
  // With a positive FRecordCount the run starts at the source's current record and measures
  // progress against that number: asking for 100 with only 40 left ends at 0.4. Otherwise it
  // starts at the first record and measures against the source's own count.
  int64_t total = FRecordCount;
  if (total <= 0) {
    total = FSource->RecordCount();
    FSource->First();
  }
  FMovedCount = FProblemCount = FKeyViolCount = FChangedCount = 0;
  const TADLTableOperation operation = ProgressOperation(FMode);
  int64_t processed = 0;
  auto atEnd = [&] { return FSource->Eof() || (FRecordCount > 0 && processed >= FRecordCount); };
  while (!atEnd()) {
    // Execute started the first transaction; this opens the next one after a batch was committed,
    // and only when there is another record to process.
    if (FUseTransactions && !database.InTransaction()) database.StartTransaction();
    switch (run.Mode) {
      case batAppend:
      case batCopy: AppendRecord(run); break;
      case batUpdate: UpdateRecord(run, false); break;
      case batAppendUpdate: UpdateRecord(run, true); break;
      case batDelete: DeleteRecord(run); break;
    }
    // The source moves on before the commit, so that atEnd can tell whether this commit is the
    // last one.
    FSource->Next();
    ++processed;
    // With FCommitCount 1000 and 2000 records, the commit at 1000 passes false and the one at 2000
    // passes true. With 2500 records, the final 500 are committed after the loop.
    if (FUseTransactions && processed % FCommitCount == 0) CommitTransaction(database, atEnd());
    bool abort = false;
    // A failed count gives nothing to measure the progress against.
    if (OnProgress && total > 0)
      OnProgress(this, static_cast<double>(processed) / static_cast<double>(total), operation, abort);
    // Only the batch still open is rolled back; an abort right after a commit finds no transaction
    // and undoes nothing.
    if (abort) {
      if (FUseTransactions && database.InTransaction()) database.Rollback();
      return;
    }
  }
  if (FUseTransactions && database.InTransaction()) CommitTransaction(database, true);
}

// Each value is written and then read back, and a difference means it did not fit. False leaves
// the destination record half filled and still pending, so the caller has to cancel it.
bool TADLBatchMove::CopyValues(const TRun& run) {
  try {
    for (const TFieldPair& pair : run.Pairs) {
      rtl::TField& source = FieldAt(*FSource, pair.Source);
      rtl::TField& destination = FieldAt(*FDestination, pair.Destination);
      if (IsLargeint(source)) {
        if (source.IsNull()) continue;
        destination.SetAsLargeInt(source.AsLargeInt());
        if (destination.AsLargeInt() != source.AsLargeInt()) return false;
      } else {
        destination.Assign(source);
        // A text cut to a shorter field is caught here. Blobs are assigned but not compared.
        if (!destination.IsBlob() && !(destination.Value() == source.Value())) return false;
      }
    }
  } catch (const rtl::Exception&) {
    // A conversion that raises counts as a problem record, just like a value that changed on the
    // way.
    return false;
  }
  return true;
}

void TADLBatchMove::AppendRecord(TRun& run) {
  FDestination->Insert();
  PostRecord(run);
}

// The destination is in insert or edit state: the values are copied and
// the record posted, or it goes to the problem or key-violation table.
void TADLBatchMove::PostRecord(TRun& run) {
  if (!CopyValues(run)) {
    // The pending record must not be posted by the datasets' clean-up.
    FDestination->Cancel();
    if (FAbortOnProblem)
      rtl::DatabaseError(u"Batch move aborted due to problem with fields trimming in destination table", this);
    // The source record is kept, since the destination's copy has just been cancelled.
    Collect(run.ProblemTable.get(), *FSource, FProblemCount);
    return;
  }
  try {
    FDestination->Post();
    // Counted only once Post has returned, so a refused record is not included.
    ++FMovedCount;
  } catch (const rtl::Exception& e) {
    // Cancelled first, so that the refused record is no longer pending when KeyViolation raises or
    // the loop goes on.
    FDestination->Cancel();
    KeyViolation(run, e);
  }
}

// Receives every framework error of a post or a delete, whatever its cause. Raising ends the run,
// and Execute rolls back the open transaction.
void TADLBatchMove::KeyViolation(TRun& run, const rtl::Exception& error) {
  if (FAbortOnKeyViol)
    rtl::DatabaseError(
        u"Batch move aborted due to key violation in destination table. Error message: " + error.Message(), this);
  Collect(run.KeyViolTable.get(), *FSource, FKeyViolCount);
}

bool TADLBatchMove::FindDestinationRecord(const TRun& run) {
  FDestination->SetKey();
  for (int32_t i = 0; i < FDestination->IndexFieldCount(); ++i) {
    rtl::TField& keyField = *FDestination->GetIndexField(i);
    // Looks the pair up backwards, from destination to source: for the pair {2, 0}, the key field
    // with FieldNo 1 takes its value from source field 2.
    const auto pair = std::find_if(run.Pairs.begin(), run.Pairs.end(),
                                   [&](const TFieldPair& p) { return p.Destination == keyField.FieldNo() - 1; });
    // A key field that is not mapped, or whose source is null, stays as SetKey prepared it.
    if (pair == run.Pairs.end()) continue;
    rtl::TField& source = FieldAt(*FSource, pair->Source);
    if (source.IsNull()) continue;
    if (IsLargeint(keyField))
      keyField.SetAsLargeInt(source.AsLargeInt());
    else
      keyField.Assign(source);
  }
  return FDestination->GotoKey();
}

void TADLBatchMove::UpdateRecord(TRun& run, bool insertMissing) {
  if (FindDestinationRecord(run)) {
    // Saved before Edit, while the record still holds its old values.
    Collect(run.ChangedTable.get(), *FDestination, FChangedCount);
    FDestination->Edit();
  } else if (insertMissing) {
    FDestination->Insert();
  } else {
    // A plain update passes over a source record without a match: it counts as processed for
    // progress and commits, but in none of the result counts.
    return;
  }
  PostRecord(run);
}

void TADLBatchMove::DeleteRecord(TRun& run) {
  if (!FindDestinationRecord(run)) return;
  // The record is copied before the deletion, as its values cannot be read afterwards.
  Collect(run.ChangedTable.get(), *FDestination, FChangedCount);
  try {
    FDestination->Delete();
    ++FMovedCount;
  } catch (const rtl::Exception& e) {
    KeyViolation(run, e);
  }
}

// The collecting tables have the structure of the dataset they collect
// from, so whole records are copied by position.
void TADLBatchMove::Collect(TADLTable* table, rtl::TDataSet& from, int64_t& count) {
  // Counted before the table is looked at, so the totals are right even when no table name was
  // given.
  ++count;
  if (table == nullptr) return;
  table->Insert();
  const int32_t fieldCount = std::min(table->FieldCount(), from.FieldCount());
  for (int32_t i = 0; i < fieldCount; ++i) {
    rtl::TField& source = *(*from.Fields())[i];
    rtl::TField& destination = *(*table->Fields())[i];
    // A null 64-bit value is skipped; the field then keeps what the new record was given by
    // Insert.
    if (!IsLargeint(source))
      destination.Assign(source);
    else if (!source.IsNull())
      destination.SetAsLargeInt(source.AsLargeInt());
  }
  table->Post();
}

}  // namespace adl
