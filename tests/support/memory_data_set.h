// TMemoryDataSet: a small in-memory table for the framework's tests. It
// derives from TDataSet the way the engine's dataset does: it keeps its own
// cursor over its rows, lays out its record buffers (null bitmap, field data,
// bookmark and flag, calculated-field area), fills them in GetRecord,
// evaluates OnFilterRecord in the framework's filter state and answers
// Locate and Lookup itself. Rows live across Close/Open. It records the
// Internal hooks the framework calls, in order, in `Log`.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/db/dataset/data_set.h"

namespace rtl::testing {

class TMemoryDataSet : public TDataSet {
public:
  explicit TMemoryDataSet(TComponent* owner = nullptr);
  ~TMemoryDataSet() override;

  // Rows in table order; a row's id is its bookmark.
  int RowCount() const { return static_cast<int>(FRows.size()); }
  bool ReadOnly = false;
  std::vector<std::string> Log;
  // Rows the cursor has read into record buffers (GetRecord), for tests
  // that check how much a control reads.
  int RecordsRead = 0;

  bool GetFieldData(TField* field, void* buffer, bool nativeFormat) override;
  void SetFieldData(TField* field, const void* buffer, bool nativeFormat) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& bookmark1, const TBookmark& bookmark2) override;
  bool Locate(const std::u16string& keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(const std::u16string& keyFields, const Variant& keyValues,
                 const std::u16string& resultFields) override;
  void SetRecNo(int value) override;

  // Exposed for the tests.
  using TDataSet::ActiveRecord;
  using TDataSet::BufferCount;
  using TDataSet::CalcFieldsSize;

protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  int GetRecordSize() override { return FRecordSize; }
  void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FOpen; }
  void InternalInitFieldDefs() override { Log.push_back("InternalInitFieldDefs"); }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalInsert() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalRefresh() override { Log.push_back("InternalRefresh"); }
  bool GetCanModify() override { return !ReadOnly; }
  int GetRecNo() override;
  int GetRecordCount() override;

private:
  struct Row {
    int32_t Id;
    std::vector<uint8_t> Data;  // null bitmap and field data
    std::map<int, std::vector<uint8_t>> Blobs;  // by field number
  };
  class BlobStream;

  TRecordBuffer ActiveRecordBuffer();
  int32_t IdOf(TRecordBuffer buffer) const;
  int IndexOfId(int32_t id) const;
  bool IsNullIn(TRecordBuffer buffer, int fieldNo) const;
  void SetNullIn(TRecordBuffer buffer, int fieldNo, bool isNull);
  void FillBuffer(TRecordBuffer buffer, int rowIndex);
  // Without a filter every row counts, and numbers need no walk.
  bool Unfiltered() const;
  bool Accepts(TRecordBuffer buffer);
  // Finds the first row from the start whose key fields match; -1 when none.
  int FindRow(const std::u16string& keyFields, const Variant& keyValues, TLocateOptions options);
  void StoreRecord(TRecordBuffer buffer, bool inserting, bool append);

  std::vector<Row> FRows;
  int32_t FNextId = 1;
  int FCursor = -1;  // -1 before the first row, RowCount() after the last
  bool FOpen = false;
  std::vector<int32_t> FOffsets;  // per field number - 1
  std::vector<int32_t> FSizes;
  int32_t FBitmapSize = 0;
  int32_t FRecordSize = 0;  // bitmap, data, bookmark and flag
  int32_t FBookmarkOffset = 0;
  int32_t FCalcOffset = 0;
  TRecordBuffer FFilterBuffer = nullptr;
  std::map<int, std::vector<uint8_t>> FEditBlobs;
};

}  // namespace rtl::testing
