#include "engine/core/cursor/table_repair.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/strings.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/stream/engine_stream.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

// Log entries: prefix, subject, CR LF, and the failure's message, CR LF.
void LogFailure(std::string& log, std::string_view prefix, std::u16string_view subject, const rtl::Exception& e) {
  log.append(prefix).append(rtl::WideToAnsi(subject)).append(CRLF);
  log.append(rtl::WideToAnsi(e.Message())).append(CRLF);
}

// GenerateUniqueName(prefix) drawn until the session has no table of that
// name.
std::u16string UniqueTableName(TADLBaseSession& session, std::u16string_view prefix) {
  std::u16string name;
  do {
    name = rtl::AnsiToWide(GenerateUniqueName(rtl::WideToAnsi(prefix)));
  } while (session.TableExists(name));
  return name;
}

// A copy into another database commits its records in batches of at most
// this many records or bytes, each in one transaction of that database's
// session: the changed pages are written once a batch, not once a record,
// and a batch stays small enough to be held in memory.
constexpr int32_t BatchRecords = 1000;
constexpr int64_t BatchBytes = 16LL << 20;

// Copies the records of an open damaged table into an open empty one of the
// same fields. Complete() tells whether every record arrived. batchSession,
// when given, is the target's session, in batches as above.
class TRepairCopy {
public:
  TRepairCopy(TADLCursor& source, TADLCursor& target, std::string& log, TADLBaseSession* batchSession,
              const TADLRepairProgress& onProgress)
      : FSource(source), FTarget(target), FLog(log), FFieldDefs(*source.FieldDefs()),
        FLastAutoincValues(static_cast<std::size_t>(FFieldDefs.Count())), FBatchSession(batchSession),
        FOnProgress(onProgress) {}

  void Run();
  bool Complete() const { return FComplete; }

private:
  // Reads in one direction until the end; a record that cannot be read
  // ends the pass with 11167 (forward) or 11168 (backward).
  void Pass(TADLGetRecordMode mode, const std::optional<TADLRecordID>& stopAt);
  void CopyRecord();
  // Reports progress; false when the handler asked to stop.
  bool Report(double progress);
  // After each record read: the share read, when it passed the next whole
  // number.
  bool ReportRecord();
  // The bytes of the BLOB values copied.
  int64_t CopyBLOBValues(std::u16string& currentField);
  // Commits the open batch. A failed commit makes the copy incomplete; one
  // that rolled the batch back earlier (a record's failure, already logged,
  // may do that) shows in the table's record count.
  void EndBatch();
  void TrackAutoincValues();
  void SetLastAutoincValues();
  bool IsTrackedAutoinc(const TADLFieldDef& def) const {
    return IsAutoIncAdvancedFieldType(def.AdvancedFieldType()) && !def.AutoincCycled();
  }

  TADLCursor& FSource;
  TADLCursor& FTarget;
  std::string& FLog;
  const TADLFieldDefs& FFieldDefs;
  // Per field, the largest autoinc value copied (the smallest for a
  // negative increment).
  std::vector<std::optional<int64_t>> FLastAutoincValues;
  TADLBaseSession* FBatchSession;
  int32_t FBatchRecords = 0;
  int64_t FBatchBytes = 0;
  // Records posted, committed or in the open batch.
  int64_t FPosted = 0;
  const TADLRepairProgress& FOnProgress;
  int64_t FRecordCount = 0;
  int64_t FRecordsRead = 0;
  int64_t FReported = 0;
  bool FAborted = false;
  bool FComplete = true;
};

bool TRepairCopy::Report(double progress) {
  if (FAborted) return false;
  if (!FOnProgress) return true;
  FOnProgress(progress, FAborted);
  if (FAborted) FComplete = false;
  return !FAborted;
}

bool TRepairCopy::ReportRecord() {
  ++FRecordsRead;
  if (!FOnProgress || FRecordCount <= 0) return !FAborted;
  const auto progress = static_cast<double>(FRecordsRead) * 100 / static_cast<double>(FRecordCount);
  const auto whole = static_cast<int64_t>(progress);
  if (whole <= FReported) return true;
  FReported = whole;
  return Report(progress);
}

void TRepairCopy::Run() {
  FSource.Flags().Repair = true;
  uint8_t* sourceBuffer = FSource.AllocateRecordBuffer();
  uint8_t* targetBuffer = FTarget.AllocateRecordBuffer();
  FSource.SetCurrentRecordBuffer(sourceBuffer);
  FTarget.SetCurrentRecordBuffer(targetBuffer);
  auto finish = [&] {
    EndBatch();
    SetLastAutoincValues();
    FSource.SetCurrentRecordBuffer(nullptr);
    FTarget.SetCurrentRecordBuffer(nullptr);
    FSource.FreeRecordBuffer(sourceBuffer);
    FTarget.FreeRecordBuffer(targetBuffer);
    FSource.Flags().Repair = false;
  };
  rtl::Finally(
      [&] {
        try {
          FRecordCount = FSource.RecordCount();
        } catch (const rtl::Exception&) {
          // A count the damage hides: only the start and the end are told,
          // and the records lost are not counted.
        }
        if (!Report(0)) return;
        try {
          FSource.InternalFirst();
          Pass(grmNext, std::nullopt);
        } catch (const rtl::Exception& e) {
          FComplete = false;
          LogFailure(FLog, msg::SRepairCannotGetFromFirst, FSource.TableName(), e);
          // Read back from the end to where the forward pass stopped; all the
          // way when it stopped before the first record.
          std::optional<TADLRecordID> stopAt;
          if (!FSource.FirstPosition) stopAt = FSource.CurrentRecordID;
          try {
            FSource.InternalLast();
            Pass(grmPrior, stopAt);
          } catch (const rtl::Exception& e2) {
            LogFailure(FLog, msg::SRepairCannotGetFromLast, FSource.TableName(), e2);
          }
        }
        // Pages the storage passed as unreadable show only in the count.
        if (!FAborted && FRecordsRead < FRecordCount) {
          FComplete = false;
          FLog.append(rtl::WideToAnsi(rtl::Format(msg::SRepairRecordsLost, {FRecordCount - FRecordsRead, FRecordCount})))
              .append(rtl::WideToAnsi(FSource.TableName()))
              .append(CRLF);
        }
        Report(100);
      },
      finish);
}

void TRepairCopy::Pass(TADLGetRecordMode mode, const std::optional<TADLRecordID>& stopAt) {
  const TADLGetRecordResult end = mode == grmNext ? grrEOF : grrBOF;
  for (TADLGetRecordResult result = FSource.GetRecordBuffer(mode); result != end;
       result = FSource.GetRecordBuffer(mode)) {
    if (stopAt && FSource.CurrentRecordID == *stopAt) return;
    if (result == grrOK) {
      CopyRecord();
      if (!ReportRecord()) return;
    } else if (result == grrError) {
      throw EADLException(mode == grmNext ? 11167 : 11168, msg::SRepairCannotGetRecord,
                          {FSource.CurrentRecordID.PageNo, FSource.CurrentRecordID.PageItemNo});
    }
  }
}

void TRepairCopy::CopyRecord() {
  std::u16string currentField;
  bool posted = false;
  try {
    if (FBatchSession != nullptr && !FBatchSession->InTransaction()) FBatchSession->StartTransaction();
    std::copy_n(FSource.CurrentRecordBuffer(), FSource.RecordBufferSize(), FTarget.CurrentRecordBuffer());
    FTarget.InternalInsert();
    if (FFieldDefs.VarcharOrBLOBFieldsExists()) FBatchBytes += CopyBLOBValues(currentField);
    currentField.clear();
    FTarget.InternalPost(true);
    if (FTarget.ErrorCode() != 0) {
      // Refused by the new table: the record is lost.
      FComplete = false;
    } else {
      posted = true;
      ++FPosted;
      TrackAutoincValues();
    }
  } catch (const rtl::Exception& e) {
    FComplete = false;
    FLog.append(msg::SRepairCannotInsertRecord).append(rtl::WideToAnsi(currentField)).append(".");
    LogFailure(FLog, "", FSource.TableName(), e);
  }
  // A record not posted still holds the values copied into its BLOB
  // fields: the cancel frees them before the next record's copy overwrites
  // their handles.
  if (!posted) {
    try {
      FTarget.InternalCancel(true);
    } catch (const rtl::Exception&) {
      // The copy is incomplete already.
    }
  }
  FBatchBytes += FSource.RecordBufferSize();
  // A failure may have ended the batch's transaction: the batch ends with it.
  if (!posted || ++FBatchRecords >= BatchRecords || FBatchBytes >= BatchBytes) EndBatch();
}

void TRepairCopy::EndBatch() {
  if (FBatchSession == nullptr || !FBatchSession->InTransaction()) return;
  FBatchRecords = 0;
  FBatchBytes = 0;
  try {
    FBatchSession->Commit(false);
  } catch (const rtl::Exception& e) {
    FComplete = false;
    FLog.append(msg::SRepairCannotInsertRecord).append(".");
    LogFailure(FLog, "", FSource.TableName(), e);
    try {
      if (FBatchSession->InTransaction()) FBatchSession->Rollback();
    } catch (const rtl::Exception&) {
      // The count below tells what is left.
    }
  }
  const int64_t count = FTarget.RecordCount();
  if (count < FPosted) {
    FComplete = false;
    FPosted = count;
  }
}

int64_t TRepairCopy::CopyBLOBValues(std::u16string& currentField) {
  int64_t bytes = 0;
  for (int32_t fieldNo = 0; fieldNo < FFieldDefs.Count(); ++fieldNo) {
    const TADLFieldDef& def = *FFieldDefs.GetDef(fieldNo);
    if (!IsBLOBFieldType(def.BaseFieldType())) continue;
    currentField = def.Name();
    TADLStream* target = FTarget.InternalCreateBlobStream(true, fieldNo, bomWrite);
    try {
      TADLStream* source = FSource.InternalCreateBlobStream(false, fieldNo, bomRead);
      // The copy's buffer no larger than the value: most values are small.
      target->SetBlockSize(static_cast<int32_t>(std::clamp<int64_t>(source->Size(), 1, DefaultStreamBlockSize)));
      target->LoadFromStream(*source);
      target->SetModified(true);
      bytes += target->Size();
    } catch (const rtl::Exception& e) {
      FComplete = false;
      target->SetSize(0);
      target->SetModified(true);
      FLog.append(msg::SRepairCannotReadBLOB).append(rtl::WideToAnsi(def.Name())).append(".");
      LogFailure(FLog, "", FSource.TableName(), e);
    }
    FSource.ClearBLOBStreams(false);
    FTarget.InternalCloseBLOB(fieldNo);
  }
  return bytes;
}

void TRepairCopy::TrackAutoincValues() {
  TADLVariant value;
  for (int32_t fieldNo = 0; fieldNo < FFieldDefs.Count(); ++fieldNo) {
    const TADLFieldDef& def = *FFieldDefs.GetDef(fieldNo);
    if (!IsTrackedAutoinc(def)) continue;
    FTarget.GetFieldValue(value, fieldNo, true, true);
    if (value.IsNull()) continue;
    const int64_t copied = value.AsInt64();
    std::optional<int64_t>& last = FLastAutoincValues[static_cast<std::size_t>(fieldNo)];
    if (!last || (def.AutoincIncrement() < 0 ? copied < *last : copied > *last)) last = copied;
  }
}

void TRepairCopy::SetLastAutoincValues() {
  for (int32_t fieldNo = 0; fieldNo < FFieldDefs.Count(); ++fieldNo) {
    const std::optional<int64_t>& last = FLastAutoincValues[static_cast<std::size_t>(fieldNo)];
    if (last && IsTrackedAutoinc(*FFieldDefs.GetDef(fieldNo))) FTarget.SetLastAutoincValue(*last, fieldNo);
  }
}

// The new table with the damaged one's fields, indexes and constraints, the
// foreign keys handed to constraintDefs when given.
void CreateRepairTarget(TADLCursor& cursor, TADLCursor& target, TADLConstraintDefs* constraintDefs) {
  TADLConstraintDefs constraints;
  constraints.Assign(*cursor.ConstraintDefs());
  if (constraintDefs != nullptr) constraints.ExtractForeignKeys(constraintDefs);
  // The table's create gives the definitions new object ids: the cursor's
  // own copies take them.
  target.CreateTable(cursor.EditFieldDefs(), cursor.EditIndexDefs(), &constraints);
  target.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  target.InternalInitFieldDefs();
}

}  // namespace

bool RepairTableByCopy(TADLCursor& cursor, std::string& log, TADLBaseSession* newSession,
                       TADLConstraintDefs* constraintDefs, const TADLRepairProgress& onProgress) {
  if (cursor.Flags().InMemory || cursor.Flags().Temporary) return true;
  if (!cursor.Flags().Exclusive) throw EADLException(11165, msg::STableNotExclusive, {cursor.TableName()});
  // Opened for repair: a table marked as left in the middle of a change
  // opens too, which is what the repair is for.
  cursor.Flags().Repair = true;
  try {
    rtl::Finally(
        [&] {
          cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
          cursor.InternalInitFieldDefs();
        },
        [&] { cursor.Flags().Repair = false; });
  } catch (const rtl::Exception&) {
    return false;
  }
  const std::u16string tableName = cursor.TableName();
  TADLBaseSession& targetSession = newSession != nullptr ? *newSession : *cursor.Session();
  std::unique_ptr<TADLCursor> target = targetSession.CreateCursor(tableName, false);
  target->SetSession(&targetSession);
  TADLCursorFlags& targetFlags = target->Flags();
  targetFlags.DirectSetAutoInc = true;
  targetFlags.InMemory = false;
  targetFlags.Temporary = false;
  targetFlags.Exclusive = true;
  target->SetTableName(UniqueTableName(targetSession, tableName + u"_REPAIRED_"));
  try {
    CreateRepairTarget(cursor, *target, constraintDefs);
  } catch (const rtl::Exception&) {
    log.append(msg::SRepairCannotCreateTable).append(rtl::WideToAnsi(target->TableName())).append(CRLF);
    return false;
  }

  TRepairCopy copy(cursor, *target, log,
                   newSession != nullptr && newSession != cursor.Session() && !newSession->InTransaction()
                       ? newSession
                       : nullptr,
                   onProgress);
  rtl::Finally([&] { copy.Run(); },
               [&] {
                 target->CloseTable();
                 cursor.CloseTable();
               });
  if (newSession == nullptr) {
    if (copy.Complete()) {
      cursor.DeleteTable(false);
    } else {
      const std::u16string keptName = UniqueTableName(*cursor.Session(), tableName + u"_DAMAGED_");
      cursor.RenameTable(keptName);
      log.append(msg::SRepairIncomplete).append(rtl::WideToAnsi(keptName)).append(CRLF);
    }
  }
  target->RenameTable(tableName);
  return copy.Complete();
}

}  // namespace adl
