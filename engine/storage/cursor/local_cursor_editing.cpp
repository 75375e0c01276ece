// TADLLocalCursor: the editing cycle (edit, cancel, post, delete), which
// reports through ErrorCode and ErrorMessage, and the BLOB streams of the
// current record.
#include <string>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/local_blob_stream.h"
#include "engine/storage/cursor/cursor_field_access.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/data/table_data.h"
#include "rtl/text/format.h"

namespace adl {

void TADLLocalCursor::InternalEdit() {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  SetErrorCode(0);
  if (tableData.Temporary()) {
    SetErrorCode(CursorEditRefused);
    return;
  }
  // A re-read after the record lock asks for the record as it is now, not
  // as a read before the lock kept it.
  FReadAhead.Clear();
  tableData.EditRecord(*this);
}

void TADLLocalCursor::InternalCancel(bool toInsert) {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  SetErrorCode(0);
  if (tableData.Temporary()) {
    SetErrorCode(CursorCancelRefused);
    return;
  }
  ClearBLOBStreams(true);
  tableData.CancelRecord(*this, toInsert);
}

void TADLLocalCursor::InternalPost(bool toInsert) {
  RequireTableData(CursorClosedCode);
  BeforeTableChange();
  SetErrorCode(0);
  SetErrorMessage(u"");
  // Values written through closed streams are in the record buffer already;
  // streams still open for writing are dropped.
  ClearBLOBStreams(true);
  if (toInsert)
    PostInsert();
  else
    PostUpdate();
}

// The failure's text follows the formatted message as it is: a "%" in a
// name or value must not be read as a format directive. The message is
// made only when the insert fails.
void TADLLocalCursor::PostInsert() {
  const auto failure = [this] {
    return rtl::Format(msg::SErrorAddingRecord,
                       {TableName(), InsertFlagText(Flags().InMemory), InsertFlagText(Flags().Temporary)});
  };
  try {
    if (!FTableData->InsertRecord(*this)) {
      SetErrorCode(CursorInsertFailed);
      SetErrorMessage(failure());
    }
  } catch (const rtl::Exception& e) {
    if (ErrorCode() != CursorConstraintFailed) SetErrorCode(CursorInsertFailed);
    SetErrorMessage(failure() + u"\r\n" + e.Message());
  }
  GetCalcFieldsAndBookMarkData(true);
}

void TADLLocalCursor::PostUpdate() {
  CurrentRecordID = RecordView(CurrentRecordBuffer()).BookmarkRecordID();
  SetErrorCode(0);
  try {
    if (!FTableData->UpdateRecord(*this)) {
      SetErrorCode(CursorUpdateFailed);
      SetErrorMessage(msg::SErrorUpdatingRecord);
    }
  } catch (const rtl::Exception& e) {
    if (ErrorCode() != CursorConstraintFailed) SetErrorCode(CursorUpdateFailed);
    SetErrorMessage(std::u16string(msg::SErrorUpdatingRecord) + e.Message());
  }
}

void TADLLocalCursor::InternalDelete() {
  TADLTableData& tableData = RequireTableData(CursorClosedCode);
  if (!tableData.Temporary()) BeforeTableChange();
  SetErrorMessage(u"");
  if (tableData.Temporary()) {
    SetErrorCode(CursorDeleteRefused);
    return;
  }
  CurrentRecordID = RecordView(CurrentRecordBuffer()).BookmarkRecordID();
  SetErrorCode(0);
  try {
    if (!tableData.DeleteRecord(*this)) SetErrorCode(CursorDeleteFailed);
  } catch (const rtl::Exception& e) {
    SetErrorCode(CursorDeleteFailed);
    SetErrorMessage(e.Message());
  }
}

// ---- BLOB streams ---------------------------------------------------------------

std::unique_ptr<TADLStream> TADLLocalCursor::CreateBLOBStream(bool toInsert, int32_t fieldNo,
                                                              TADLBLOBOpenMode openMode) {
  std::unique_ptr<TADLCompressedBLOBStream> value =
      RequireTableData(CursorClosedCode).InternalCreateBlobStream(*this, toInsert, fieldNo, openMode);
  if (!value) return nullptr;
  return std::make_unique<TADLLocalBLOBStream>(std::move(value), this, openMode, fieldNo);
}

bool TADLLocalCursor::ReadStoredBLOB(int32_t fieldNo, const TADLBLOBBytesSink& take) {
  return RequireTableData(CursorClosedCode).ReadStoredBLOB(*this, fieldNo, take);
}

void TADLLocalCursor::WriteStoredBLOB(int32_t fieldNo, std::span<const uint8_t> bytes) {
  RequireTableData(CursorClosedCode).WriteBLOBValueToRecordBuffer(*this, fieldNo, bytes);
}

void TADLLocalCursor::WriteBLOBStreamToRecordBuffer(int32_t fieldNo, TADLStream& stream) {
  // Every stream in the cursor's list is one CreateBLOBStream made.
  auto& blobStream = static_cast<TADLLocalBLOBStream&>(stream);
  TADLCompressedBLOBStream& value = blobStream.TemporaryStream();
  value.SetModified(blobStream.Modified());
  RequireTableData(CursorClosedCode).WriteBLOBFieldToRecordBuffer(*this, fieldNo, value);
}

}  // namespace adl
