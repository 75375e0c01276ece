// TADLBatchMove: moves the records of a source dataset into a destination
// table in one of five modes (append, update, append-update, copy into a
// newly created destination, delete), optionally committing every
// CommitCount records in transactions of the destination's database.
// Records the destination refuses and records whose values do not arrive
// intact either abort the move or are collected in tables created for the
// run (ProblemTableName, KeyViolTableName); destination records that are
// overwritten or deleted go to ChangedTableName.
//
// Mappings pair fields as "destination=source" lines (one name for both
// when there is no "="); values are copied, compared and keys built through
// those pairs, and every name is resolved before a record moves. The move
// does not own Source or Destination; it hears of their removal. Used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/database/database.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"
#include "rtl/component/component.h"

namespace rtl {
class TDataSet;
}

namespace adl {

class TADLDataSet;
class TADLTable;

enum TADLBatchMode { batAppend, batUpdate, batAppendUpdate, batCopy, batDelete };

class TADLBatchMove : public rtl::TComponent {
public:
  explicit TADLBatchMove(rtl::TComponent* owner);
  ~TADLBatchMove() override;
  const char* ClassName() const override { return "TADLBatchMove"; }

  TADLDataSet* Source() const { return FSource; }
  void SetSource(TADLDataSet* value);
  TADLTable* Destination() const { return FDestination; }
  void SetDestination(TADLTable* value);
  TADLBatchMode Mode() const { return FMode; }
  void SetMode(TADLBatchMode value) { FMode = value; }
  rtl::TStrings& Mappings() { return *FMappings; }
  void SetMappings(const rtl::TStrings& value) { FMappings->Assign(value); }
  // How many records to move from the source's current record; 0 or less:
  // every record from the first.
  int64_t RecordCount() const { return FRecordCount; }
  void SetRecordCount(int64_t value) { FRecordCount = value; }
  int64_t CommitCount() const { return FCommitCount; }
  void SetCommitCount(int64_t value) { FCommitCount = value; }
  bool UseTransactions() const { return FUseTransactions; }
  void SetUseTransactions(bool value) { FUseTransactions = value; }
  bool AbortOnKeyViol() const { return FAbortOnKeyViol; }
  void SetAbortOnKeyViol(bool value) { FAbortOnKeyViol = value; }
  bool AbortOnProblem() const { return FAbortOnProblem; }
  void SetAbortOnProblem(bool value) { FAbortOnProblem = value; }
  const std::u16string& ProblemTableName() const { return FProblemTableName; }
  void SetProblemTableName(std::u16string value) { FProblemTableName = std::move(value); }
  const std::u16string& KeyViolTableName() const { return FKeyViolTableName; }
  void SetKeyViolTableName(std::u16string value) { FKeyViolTableName = std::move(value); }
  const std::u16string& ChangedTableName() const { return FChangedTableName; }
  void SetChangedTableName(std::u16string value) { FChangedTableName = std::move(value); }
  // Progress is the fraction (0 to 1] of the records processed, after each.
  TADLDatabase::TTableProgressEvent OnProgress;

  // Results of the last Execute.
  int64_t MovedCount() const { return FMovedCount; }
  int64_t ProblemCount() const { return FProblemCount; }
  int64_t KeyViolCount() const { return FKeyViolCount; }
  int64_t ChangedCount() const { return FChangedCount; }

  void Execute();

protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  // Where the move commits its transactions; the last commit of a run
  // flushes the file.
  virtual void CommitTransaction(TADLDatabase& database, bool flushFileBuffers);

private:
  // One mapped pair: the fields' positions among their datasets' field
  // definitions.
  struct TFieldPair {
    int32_t Source;
    int32_t Destination;
  };
  struct TRun;

  std::vector<TFieldPair> MappedPairs() const;
  void RebuildDestination();
  std::unique_ptr<TADLTable> CreateCollectTable(const std::u16string& name, const TADLDataSet& model);
  void MoveRecords(TRun& run);
  bool CopyValues(const TRun& run);
  void AppendRecord(TRun& run);
  void PostRecord(TRun& run);
  // Sets the destination's key from the mapped source fields; whether
  // GotoKey found the record.
  bool FindDestinationRecord(const TRun& run);
  void UpdateRecord(TRun& run, bool insertMissing);
  void DeleteRecord(TRun& run);
  void KeyViolation(TRun& run, const rtl::Exception& error);
  static void Collect(TADLTable* table, rtl::TDataSet& from, int64_t& count);

  TADLDataSet* FSource = nullptr;
  TADLTable* FDestination = nullptr;
  TADLBatchMode FMode = batAppend;
  std::unique_ptr<rtl::TStringList> FMappings;
  int64_t FRecordCount = 0;
  int64_t FCommitCount = 1000;
  bool FUseTransactions = true;
  bool FAbortOnKeyViol = true;
  bool FAbortOnProblem = true;
  std::u16string FProblemTableName;
  std::u16string FKeyViolTableName;
  std::u16string FChangedTableName;
  int64_t FMovedCount = 0;
  int64_t FProblemCount = 0;
  int64_t FKeyViolCount = 0;
  int64_t FChangedCount = 0;
};

}  // namespace adl
