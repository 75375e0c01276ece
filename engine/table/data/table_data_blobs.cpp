// TADLTableData: BLOB values in record buffers. A value a buffer owns is a
// block of the engine memory manager named by a handle of BLOBHandles():
// NumBlocks (i32) and UncompressedSize (i64), then the bytes the field's
// compressed BLOB stream wrote from position 0.
#include <cstring>
#include <memory>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/temporary_stream.h"
#include "engine/core/system/constants.h"
#include "engine/table/data/blob_value_stream.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"

namespace adl {

namespace {

// The head is 4 bytes of NumBlocks plus 8 of UncompressedSize. PutBLOBBlock writes them in the
// order in which InternalCreateBlobStream reads them, so the two must change together. A 100-byte
// compressed value takes a block of 112 bytes.
constexpr int64_t BLOBBlockHeadSize = 12;

}  // namespace

// The view works on the buffer itself, so what is written through its field bytes lands in the
// record. The buffer must hold at least GetRecordBufferSize() bytes.
TADLRecordView TADLTableData::TableRecordView(uint8_t* recordBuffer) const {
  return {{recordBuffer, static_cast<std::size_t>(GetRecordBufferSize())}, FFieldManager->FieldDefs()};
}

// Gives a stream over a temporary host that holds a copy of the stored bytes, or nothing for a new
// value. Changes to the stream therefore stay out of the record until WriteBLOBFieldToRecordBuffer
// puts them there.
std::unique_ptr<TADLCompressedBLOBStream> TADLTableData::InternalCreateBlobStream(TADLCursor& cursor,
                                                                                  bool /*toInsert*/,
                                                                                  int32_t fieldNo,
                                                                                  TADLBLOBOpenMode openMode) {
  const TADLFieldDef& field = *FFieldManager->FieldDefs().GetDef(fieldNo);
  if (field.BLOBBlockSize() == 0) throw EADLException(10420, msg::SStreamBlockSizeZero);
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = field.BLOBBlockSize();
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(field.BLOBCompressionAlgorithm());
  descriptor.CompressionMode = field.BLOBCompressionMode();
  auto host = std::make_unique<TADLTemporaryStream>();
  uint8_t* record = cursor.CurrentRecordBuffer();
  // The test for a missing record must come before the view is built on it. Opening for write
  // skips loading the old value, but that value stays in the record until a new one is put in its
  // place.
  if (openMode == bomWrite || record == nullptr || TableRecordView(record).IsFieldNull(fieldNo))
    return std::make_unique<TADLBLOBValueStream>(std::move(host), descriptor, true);

  // The field's bytes hold a handle, not the value. A field that is not null must have a handle
  // the table knows, or the open fails with 10112.
  const void* block = BLOBHandles().Find(ReadBLOBHandle(TableRecordView(record).FieldBytes(field)));
  if (block == nullptr) throw EADLException(10112, msg::SNilPointer);
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(block),
                                       static_cast<std::size_t>(ValueBlockSize(block)));
  rtl::TByteReader head(bytes);
  descriptor.NumBlocks = head.Read<int32_t>();
  descriptor.UncompressedSize = head.Read<int64_t>();
  // Only the bytes behind the head go to the host: a block of 112 bytes gives 100. Writing leaves
  // the position at the end, so the host is rewound to where the compressed data begins.
  host->WriteBuffer(bytes.data() + BLOBBlockHeadSize, static_cast<int64_t>(bytes.size()) - BLOBBlockHeadSize);
  host->Seek(0, rtl::soBeginning);
  return std::make_unique<TADLBLOBValueStream>(std::move(host), descriptor, false);
}

void TADLTableData::WriteBLOBFieldToRecordBuffer(TADLCursor& cursor, int32_t fieldNo,
                                                 TADLCompressedBLOBStream& blobStream) {
  // An unmodified stream leaves the field as it is, including its handle and its modified mark.
  if (!blobStream.Modified()) return;
  rtl::TStream& data = blobStream.CompressedStream();
  const TADLBLOBDescriptor& descriptor = blobStream.BLOBDescriptor();
  // A stream of logical size 0 is passed on as size 0, whatever its compressed stream holds, so
  // the field becomes null. Otherwise the size is that of the compressed data, not of the value.
  PutBLOBBlock(cursor.CurrentRecordBuffer(), fieldNo, static_cast<int32_t>(descriptor.NumBlocks),
               descriptor.UncompressedSize, blobStream.Size() == 0 ? 0 : data.Size(), [&](uint8_t* out) {
                 data.Seek(0, rtl::soBeginning);
                 return data.Read(out, data.Size());
               });
}

void TADLTableData::WriteBLOBValueToRecordBuffer(TADLCursor& cursor, int32_t fieldNo, std::span<const uint8_t> bytes) {
  const TADLFieldDef& field = *FFieldManager->FieldDefs().GetDef(fieldNo);
  if (field.BLOBCompressionAlgorithm() != 0) {
    WriteBLOBValueThroughStream(cursor, fieldNo, bytes);
    return;
  }
  // Uncompressed, the block holds the bytes as they are: no stream needed.
  if (field.BLOBBlockSize() == 0) throw EADLException(10420, msg::SStreamBlockSizeZero);
  const auto size = static_cast<int64_t>(bytes.size());
  // NumBlocks is 0 here and both sizes are the plain length. An empty value makes the field null,
  // and the fill function is not called.
  PutBLOBBlock(cursor.CurrentRecordBuffer(), fieldNo, 0, size, size, [&](uint8_t* out) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    return size;
  });
}

void TADLTableData::WriteBLOBValueThroughStream(TADLCursor& cursor, int32_t fieldNo, std::span<const uint8_t> bytes) {
  std::unique_ptr<TADLCompressedBLOBStream> stream = InternalCreateBlobStream(cursor, false, fieldNo, bomWrite);
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // An empty value writes nothing to the stream. Without the mark set here,
  // WriteBLOBFieldToRecordBuffer could return early and leave the old value in the record.
  stream->SetModified(true);
  WriteBLOBFieldToRecordBuffer(cursor, fieldNo, *stream);
}

// Replaces the field's value with a new block whose bytes come from fill, which must return
// exactly size. Size 0 stores no block and makes the field null.
void TADLTableData::PutBLOBBlock(uint8_t* record, int32_t fieldNo, int32_t numBlocks, int64_t uncompressedSize,
                                 int64_t size, const std::function<int64_t(uint8_t*)>& fill) {
  const TADLRecordView view = TableRecordView(record);
  const TADLFieldDef& field = *FFieldManager->FieldDefs().GetDef(fieldNo);
  const std::span<uint8_t> slot = view.FieldBytes(field);
  // Only a value marked as modified is freed here; an unmarked handle is just overwritten and its
  // block left alone.
  if (IsBLOBSlotModified(slot)) ClearBLOBFieldInRecordBuffer(record, fieldNo);
  if (size == 0) {
    WriteBLOBHandle(slot, NoBLOBHandle);
    view.SetFieldNull(fieldNo, true);
    return;
  }
  ValueBlockPtr block = AllocValueBlock(size + BLOBBlockHeadSize);
  const std::span<uint8_t> bytes(static_cast<uint8_t*>(block.get()), static_cast<std::size_t>(size + BLOBBlockHeadSize));
  rtl::TByteWriter head(bytes);
  head.Write(numBlocks);
  head.Write(uncompressedSize);
  const int64_t read = fill(bytes.data() + BLOBBlockHeadSize);
  // The slot has not been given the new handle yet, so a short read never leaves a half-filled
  // value in the record. With encryption in use the partial bytes are wiped before the block is
  // given up.
  if (read != size) {
    if (EncryptionInUse) std::memset(bytes.data(), 0, bytes.size());
    throw EADLException(10117, msg::SCannotReadFromStream, {int64_t{0}, size, size, read});
  }
  WriteBLOBHandle(slot, BLOBHandles().Add(std::move(block)));
  SetBLOBSlotModified(slot, true);
  view.SetFieldNull(fieldNo, false);
}

// Frees the value whether or not it is marked as modified, so the caller must know that this
// buffer owns it. A null field is skipped, which makes a second call on the same field harmless.
void TADLTableData::ClearBLOBFieldInRecordBuffer(uint8_t* recordBuffer, int32_t fieldNo) {
  if (!FBLOBFieldsPresent) return;
  const TADLRecordView view = TableRecordView(recordBuffer);
  if (view.IsFieldNull(fieldNo)) return;
  const TADLFieldDef& field = *FFieldManager->FieldDefs().GetDef(fieldNo);
  ADL_ASSERT(IsBLOBFieldType(field.BaseFieldType()));
  const std::span<uint8_t> slot = view.FieldBytes(field);
  if (!BLOBHandles().Free(ReadBLOBHandle(slot))) throw EADLException(10118, msg::SNilPointer);
  WriteBLOBHandle(slot, NoBLOBHandle);
  view.SetFieldNull(fieldNo, true);
}

// Clears marked and unmarked values alike, whereas ClearTemporaryBLOBValues takes only the marked
// ones.
void TADLTableData::ClearBLOBFieldsInRecordBuffer(uint8_t* recordBuffer) {
  if (!FBLOBFieldsPresent) return;
  const TADLFieldDefs& defs = FFieldManager->FieldDefs();
  for (int32_t i = 0; i < defs.Count(); ++i)
    if (IsBLOBFieldType(defs.GetDef(i)->BaseFieldType())) ClearBLOBFieldInRecordBuffer(recordBuffer, i);
}

void TADLTableData::ClearTemporaryBLOBValues(TADLCursor& cursor) {
  if (!FBLOBFieldsPresent) return;
  uint8_t* record = cursor.CurrentRecordBuffer();
  const TADLFieldDefs& defs = FFieldManager->FieldDefs();
  for (int32_t i = 0; i < defs.Count(); ++i) {
    const TADLFieldDef& field = *defs.GetDef(i);
    if (IsBLOBFieldType(field.BaseFieldType()) && IsBLOBModified(record, field))
      ClearBLOBFieldInRecordBuffer(record, i);
  }
}

// Null fields hold no value and keep their mark as it is. After a call with false,
// ClearTemporaryBLOBValues and PutBLOBBlock no longer free the values now in the record.
void TADLTableData::SetBLOBValuesModified(bool modified, TADLCursor& cursor) {
  if (!FBLOBFieldsPresent) return;
  uint8_t* record = cursor.CurrentRecordBuffer();
  const TADLRecordView view = TableRecordView(record);
  const TADLFieldDefs& defs = FFieldManager->FieldDefs();
  for (int32_t i = 0; i < defs.Count(); ++i) {
    const TADLFieldDef& field = *defs.GetDef(i);
    if (IsBLOBFieldType(field.BaseFieldType()) && !view.IsFieldNull(i)) SetBLOBModified(modified, record, field);
  }
}

// The mark is kept in the field's own bytes in the record. A const view is built here because
// TableRecordView needs a writable buffer.
bool TADLTableData::IsBLOBModified(const uint8_t* recordBuffer, const TADLFieldDef& fieldDef) const {
  const TADLConstRecordView view({recordBuffer, static_cast<std::size_t>(GetRecordBufferSize())},
                                 FFieldManager->FieldDefs());
  return IsBLOBSlotModified(view.FieldBytes(fieldDef));
}

void TADLTableData::SetBLOBModified(bool modified, uint8_t* recordBuffer, const TADLFieldDef& fieldDef) const {
  SetBLOBSlotModified(TableRecordView(recordBuffer).FieldBytes(fieldDef), modified);
}

}  // namespace adl
