/*
 * Forwards stream calls to the engine BLOB stream opened by the dataset's cursor and keeps that
 * stream's modified flag in step with the writes. Both constructors check for read-only and then
 * go through Open. The destructor reads the flag, closes the BLOB by its field number and, when
 * there is a framework field, announces the change.
 */
#include "engine/dataset/dataset/blob_stream.h"

#include "engine/core/error/exception.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "rtl/base/application_exception.h"
#include "rtl/db/field/blob_fields.h"

namespace adl {
namespace {

// Runs in the constructor's initializer list, so a refused field opens no BLOB. A field whose
// dataset is of another class skips the read-only test and gets 11633.
TADLDataSet& DataSetOf(rtl::TField* field, rtl::TBlobStreamMode mode) {
  auto* dataSet = dynamic_cast<TADLDataSet*>(field->DataSet());
  if (mode != rtl::bmRead && dataSet != nullptr && dataSet->ReadOnly())
    throw EADLException(10106, dsmsg::SDataSetReadOnly);
  if (dataSet == nullptr) throw EADLException(11633, dsmsg::SNotTADLDataSet);
  return *dataSet;
}

}  // namespace

// The framework counts fields from 1 and the cursor from 0: FieldNo 1 becomes FFieldNo 0.
TADLBlobStream::TADLBlobStream(rtl::TField* field, rtl::TBlobStreamMode mode)
    : FDataSet(&DataSetOf(field, mode)), FField(field), FFieldNo(field->FieldNo() - 1) {
  Open(mode);
  FWideMemo = FDataSet->IsWideMemoField(field);
}

TADLBlobStream::TADLBlobStream(TADLDataSet& dataSet, int32_t fieldNo, rtl::TBlobStreamMode mode)
    : FDataSet(&dataSet), FField(nullptr), FFieldNo(fieldNo) {
  if (mode != rtl::bmRead && dataSet.ReadOnly()) throw EADLException(10106, dsmsg::SDataSetReadOnly);
  Open(mode);
}

void TADLBlobStream::Open(rtl::TBlobStreamMode mode) {
  FStream = FDataSet->OpenCursorBlobStream(FFieldNo, mode);
  if (FStream == nullptr) throw EADLException(10108, dsmsg::SNilPointer);
  SetBlockSize(FStream->BlockSize());
  // The flag is cleared before Truncate, whose SetSize sets it again. In the other order a
  // write-mode stream freed unwritten would not count as changed.
  FStream->SetModified(false);
  if (mode == rtl::bmWrite) Truncate();
}

TADLBlobStream::~TADLBlobStream() {
  try {
    // Read before the close, which frees FStream.
    const bool modified = FStream->Modified();
    // Closing writes a changed value into the record buffer and frees the
    // cursor's stream.
    FDataSet->CloseBlobByNumber(FFieldNo);
    if (modified && FField != nullptr) {
      if (auto* blob = dynamic_cast<rtl::TBlobField*>(FField)) blob->SetModified(true);
      FDataSet->DataEvent(rtl::deFieldChange, reinterpret_cast<intptr_t>(FField));
    }
  } catch (...) {
    rtl::HandleApplicationException(FDataSet);
  }
}

int64_t TADLBlobStream::Read(void* buffer, int64_t count) { return FStream->Read(buffer, count); }

int64_t TADLBlobStream::Write(const void* buffer, int64_t count) {
  const int64_t written = FStream->Write(buffer, count);
  if (written > 0) FStream->SetModified(true);
  return written;
}

int64_t TADLBlobStream::Seek(int64_t offset, rtl::TSeekOrigin origin) { return FStream->Seek(offset, origin); }

void TADLBlobStream::SetSize(int64_t newSize) {
  FStream->SetSize(newSize);
  if (FStream->Size() == newSize) FStream->SetModified(true);
}

int64_t TADLBlobStream::Size() { return FStream->Size(); }

void TADLBlobStream::Truncate() { SetSize(FStream->Seek(0, rtl::soCurrent)); }

}  // namespace adl
