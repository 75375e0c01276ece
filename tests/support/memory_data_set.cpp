/*
 * Keeps a table's rows in a vector and serves them to the dataset framework through flat record
 * buffers. InternalOpen works out the buffer layout, which the buffer and field methods rely on,
 * so it must run before them. FillBuffer copies a row into a buffer, and field access then goes
 * through ActiveRecordBuffer, which picks the buffer by dataset state; filtering and searching
 * switch the state for a moment to read a candidate row with ordinary field calls. Edits gather in
 * the active buffer and, for BLOBs, in FEditBlobs, until StoreRecord turns both into a row.
 * Bookmarks hold row ids rather than positions, so they survive inserts and deletes around them.
 */
#include "support/memory_data_set.h"

#include <algorithm>
#include <cstring>

#include "rtl/db/dataset/db_messages.h"
#include "rtl/db/field/field_class.h"
#include "rtl/db/field/field_names.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/text_case.h"

namespace rtl::testing {

// A BLOB value as a stream: reads a copy, or writes into the record being
// edited.
class TMemoryDataSet::BlobStream : public TStream {
public:
  explicit BlobStream(std::vector<uint8_t> data) : FData(std::move(data)), FTarget(&FData) {}
  // Clearing on opening makes a write replace the old value; a stream opened and never written to
  // leaves an empty BLOB.
  explicit BlobStream(std::vector<uint8_t>* target) : FTarget(target) { FTarget->clear(); }

  int64_t Read(void* buffer, int64_t count) override {
    // Cuts the request to what is left, so a read at the end gives 0 bytes.
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(FTarget->size()) - FPosition);
    std::memcpy(buffer, FTarget->data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    FTarget->insert(FTarget->end(), bytes, bytes + count);
    FPosition += count;
    return count;
  }
  int64_t Size() override { return static_cast<int64_t>(FTarget->size()); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    // Keeps the position within 0 to Size(), which Read relies on when it subtracts it from the
    // size.
    FPosition = std::clamp<int64_t>(base + offset, 0, Size());
    return FPosition;
  }
  void SetSize(int64_t newSize) override {
    FTarget->resize(static_cast<std::size_t>(newSize));
    // Shrinking must pull the position back, or it would lie past the new end.
    FPosition = std::min(FPosition, newSize);
  }

private:
  std::vector<uint8_t> FData;
  // Points at FData for a reading stream, otherwise at a vector the stream does not own and that
  // must outlive it. As it may point into its own object, a copied stream would still read the
  // source's data.
  std::vector<uint8_t>* FTarget;
  int64_t FPosition = 0;
};

TMemoryDataSet::TMemoryDataSet(TComponent* owner) : TDataSet(owner) {}

TMemoryDataSet::~TMemoryDataSet() {
  // Closing has to happen in this destructor: once its body is done, virtual calls no longer reach
  // InternalClose and the other overrides here.
  Destroying();
  Close();
}

// --- Buffers -----------------------------------------------------------------------

TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  // The trailing parentheses zero the memory. The calculated fields' area follows the record
  // itself, so it is added to the size.
  return new uint8_t[static_cast<std::size_t>(FRecordSize + CalcFieldsSize())]();
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

int32_t TMemoryDataSet::IdOf(TRecordBuffer buffer) const {
  int32_t id;
  // Copied bytewise because the offset follows the bitmap and field data and need not be aligned
  // for an int32_t.
  std::memcpy(&id, buffer + FBookmarkOffset, 4);
  return id;
}

// Turns a stable id into the row's present position by a linear scan; -1 when the row has been
// deleted or the id was never given out.
int TMemoryDataSet::IndexOfId(int32_t id) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[static_cast<std::size_t>(i)].Id == id) return i;
  return -1;
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, uint8_t* data) {
  std::memcpy(data, buffer + FBookmarkOffset, 4);
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) {
  std::memcpy(buffer + FBookmarkOffset, data, 4);
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[FBookmarkOffset + 4]);
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[FBookmarkOffset + 4] = static_cast<uint8_t>(value);
}

bool TMemoryDataSet::IsNullIn(TRecordBuffer buffer, int fieldNo) const {
  // Here fieldNo counts from 0, one less than TField::FieldNo(). Field 9 is bit 1 of byte 1, and a
  // set bit means null.
  return (buffer[fieldNo / 8] & (1 << (fieldNo % 8))) != 0;
}

void TMemoryDataSet::SetNullIn(TRecordBuffer buffer, int fieldNo, bool isNull) {
  auto bit = static_cast<uint8_t>(1 << (fieldNo % 8));
  if (isNull) {
    buffer[fieldNo / 8] |= bit;
  } else {
    buffer[fieldNo / 8] &= static_cast<uint8_t>(~bit);
  }
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  Log.push_back("InternalInitRecord");
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
  // Must follow the zeroing: all bits set makes every field start as null.
  std::memset(buffer, 0xFF, static_cast<std::size_t>(FBitmapSize));
  // Row ids start at 1, so -1 matches no row and marks a buffer that does not come from the table
  // yet.
  int32_t noRow = -1;
  std::memcpy(buffer + FBookmarkOffset, &noRow, 4);
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + FCalcOffset, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TMemoryDataSet::FillBuffer(TRecordBuffer buffer, int rowIndex) {
  const Row& row = FRows[static_cast<std::size_t>(rowIndex)];
  std::copy(row.Data.begin(), row.Data.end(), buffer);
  std::memcpy(buffer + FBookmarkOffset, &row.Id, 4);
  SetBookmarkFlag(buffer, bfCurrent);
  // Comes last, since calculated fields are worked out from the data just copied in.
  GetCalcFields(buffer);
}

bool TMemoryDataSet::Unfiltered() const { return !Filtered() || !OnFilterRecord(); }

bool TMemoryDataSet::Accepts(TRecordBuffer buffer) {
  if (Unfiltered()) return true;
  // In dsFilter, ActiveRecordBuffer returns FFilterBuffer, so the handler's field reads see the
  // candidate row instead of the current one. A handler that leaves accept alone keeps the row.
  TDataSetState saved = SetTempState(dsFilter);
  FFilterBuffer = buffer;
  bool accept = true;
  Finally([&] { OnFilterRecord()(this, accept); }, [&] { RestoreState(saved); });
  return accept;
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool) {
  // Rereads the row under the cursor without moving. A row the filter now rejects gives grError
  // rather than a neighbour.
  if (getMode == gmCurrent) {
    if (FCursor < 0) return grBOF;
    if (FCursor >= RowCount()) return grEOF;
    ++RecordsRead;
    FillBuffer(buffer, FCursor);
    return Accepts(buffer) ? grOK : grError;
  }
  int step = getMode == gmNext ? 1 : -1;
  // Walks until the filter takes a row. With three rows, the cursor at -1 and only the last row
  // accepted, gmNext fills the buffer for 0, 1 and 2, adds 3 to RecordsRead and leaves the cursor
  // at 2.
  for (int pos = FCursor + step; pos >= 0 && pos < RowCount(); pos += step) {
    ++RecordsRead;
    FillBuffer(buffer, pos);
    if (Accepts(buffer)) {
      FCursor = pos;
      return grOK;
    }
  }
  // Parks the cursor just outside the rows, so a step in the other direction starts with the last
  // or first row.
  FCursor = getMode == gmNext ? RowCount() : -1;
  return getMode == gmNext ? grEOF : grBOF;
}

// --- Opening -----------------------------------------------------------------------

void TMemoryDataSet::InternalOpen() {
  Log.push_back("InternalOpen");
  FOpen = true;  // the definitions are read from the open table
  FieldDefs()->Update();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  int count = FieldDefs()->Count();
  // One bit per field, rounded up to whole bytes: 8 fields take 1 byte, 9 take 2.
  FBitmapSize = (count + 7) / 8;
  FOffsets.assign(static_cast<std::size_t>(count), 0);
  FSizes.assign(static_cast<std::size_t>(count), 0);
  int32_t offset = FBitmapSize;
  for (int i = 0; i < count; ++i) {
    TFieldDef* def = FieldDefs()->Items(i);
    // A throwaway field of the same type tells how many bytes a value takes in the buffer; sized
    // types need their size set first.
    std::unique_ptr<TField> probe = CreateFieldOfType(def->DataType());
    if (HasSizedValue(def->DataType())) probe->SetSize(def->Size());
    FOffsets[static_cast<std::size_t>(i)] = offset;
    FSizes[static_cast<std::size_t>(i)] = probe->DataSize();
    offset += probe->DataSize();
  }
  // Two fields of 4 and 8 bytes give a 1-byte bitmap, offsets 1 and 5, the bookmark at 13 and a
  // record size of 18: 4 bytes of id and 1 of flag follow the data.
  FBookmarkOffset = offset;
  FRecordSize = FBookmarkOffset + 5;
  FCalcOffset = FRecordSize;
  SetBookmarkSize(4);
  FCursor = -1;
}

void TMemoryDataSet::InternalClose() {
  Log.push_back("InternalClose");
  FOpen = false;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

// --- Field data ----------------------------------------------------------------------

TRecordBuffer TMemoryDataSet::ActiveRecordBuffer() {
  switch (State()) {
    case dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
      return ActiveBuffer();
    case dsCalcFields:
      return CalcBuffer();
    case dsFilter:
      return FFilterBuffer;
    default:
      return nullptr;
  }
}

bool TMemoryDataSet::GetFieldData(TField* field, void* buffer, bool) {
  TRecordBuffer record = ActiveRecordBuffer();
  if (record == nullptr) return false;
  // Negative field numbers mark fields kept in the calculated area, where a byte telling whether
  // there is a value comes before the value.
  if (field->FieldNo() < 0) {
    uint8_t* p = record + FCalcOffset + field->Offset();
    if (*p == 0) return false;
    if (buffer != nullptr) std::memcpy(buffer, p + 1, static_cast<std::size_t>(field->DataSize()));
    return true;
  }
  int i = field->FieldNo() - 1;
  if (IsNullIn(record, i)) return false;
  // Callers may pass no buffer just to ask whether the field has a value.
  if (buffer != nullptr)
    std::memcpy(buffer, record + FOffsets[static_cast<std::size_t>(i)], static_cast<std::size_t>(FSizes[static_cast<std::size_t>(i)]));
  return true;
}

void TMemoryDataSet::SetFieldData(TField* field, const void* buffer, bool) {
  TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter)
    DatabaseError(dbmsg::SNotEditing, this);
  TRecordBuffer record = ActiveRecordBuffer();
  if (field->FieldNo() < 0) {
    // Same layout as in GetFieldData: the flag byte first, then the value. A null leaves the old
    // bytes behind the cleared flag.
    uint8_t* p = record + FCalcOffset + field->Offset();
    *p = buffer != nullptr ? 1 : 0;
    if (buffer != nullptr) std::memcpy(p + 1, buffer, static_cast<std::size_t>(field->DataSize()));
  } else {
    int i = field->FieldNo() - 1;
    // Runs before the record is touched, so a value refused by an exception leaves it unchanged.
    field->Validate(buffer);
    if (buffer != nullptr) {
      std::memcpy(record + FOffsets[static_cast<std::size_t>(i)], buffer, static_cast<std::size_t>(FSizes[static_cast<std::size_t>(i)]));
    } else {
      // Setting a field to null also drops its pending BLOB, which lives outside the buffer.
      FEditBlobs.erase(i);
    }
    SetNullIn(record, i, buffer == nullptr);
  }
  // Values set while calculating or filtering are not user edits, so they raise no change event.
  if (state != dsCalcFields && state != dsFilter) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  int i = field->FieldNo() - 1;
  bool editing = State() == dsEdit || State() == dsInsert;
  if (mode == bmRead) {
    TRecordBuffer record = ActiveRecordBuffer();
    if (record == nullptr || IsNullIn(record, i)) return std::make_unique<BlobStream>(std::vector<uint8_t>());
    // While editing, the pending value is read rather than the stored row's, so a BLOB just
    // written can be read back before Post.
    if (editing) return std::make_unique<BlobStream>(FEditBlobs[i]);
    return std::make_unique<BlobStream>(FRows[static_cast<std::size_t>(IndexOfId(IdOf(record)))].Blobs[i]);
  }
  if (!editing) DatabaseError(dbmsg::SNotEditing, this);
  SetNullIn(ActiveBuffer(), i, false);
  // The stream writes straight into the FEditBlobs entry, so it must be gone before a post, a
  // cancel or a null assignment removes that entry.
  return std::make_unique<BlobStream>(&FEditBlobs[i]);
}

// --- Positioning ----------------------------------------------------------------------

void TMemoryDataSet::InternalGotoBookmark(const uint8_t* bookmark) {
  int32_t id;
  std::memcpy(&id, bookmark, 4);
  // An id with no row puts the cursor before the first row, whereas InternalSetToRecord leaves it
  // where it was.
  FCursor = IndexOfId(id);
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  int index = IndexOfId(IdOf(buffer));
  if (index >= 0) FCursor = index;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() != 4) return false;
  int32_t id;
  std::memcpy(&id, bookmark.data(), 4);
  return IndexOfId(id) >= 0;
}

int TMemoryDataSet::CompareBookmarks(const TBookmark& bookmark1, const TBookmark& bookmark2) {
  // An empty bookmark sorts after any other, and two empty ones are equal.
  if (bookmark1.empty() || bookmark2.empty()) return bookmark1.empty() ? (bookmark2.empty() ? 0 : 1) : -1;
  auto position = [this](const TBookmark& bookmark) {
    int32_t id;
    std::memcpy(&id, bookmark.data(), 4);
    return IndexOfId(id);
  };
  // Compares positions, not ids: a row with id 5 inserted ahead of the row with id 1 comes first.
  int a = position(bookmark1);
  int b = position(bookmark2);
  return a == b ? 0 : (a > b ? 1 : -1);
}

int TMemoryDataSet::GetRecNo() {
  TRecordBuffer record = ActiveRecordBuffer();
  if (State() == dsInsert || record == nullptr) return -1;
  int target = IndexOfId(IdOf(record));
  if (Unfiltered()) return target + 1;
  TRecordBuffer scratch = AllocRecordBuffer();
  int number = 0;
  // Under a filter the number counts accepted rows only: if rows 1 and 3 pass and row 3 is
  // current, the result is 2.
  for (int i = 0; i <= target; ++i) {
    FillBuffer(scratch, i);
    if (Accepts(scratch)) ++number;
  }
  FreeRecordBuffer(scratch);
  return number;
}

int TMemoryDataSet::GetRecordCount() {
  if (!FOpen) return 0;
  if (Unfiltered()) return RowCount();
  TRecordBuffer scratch = AllocRecordBuffer();
  int count = 0;
  for (int i = 0; i < RowCount(); ++i) {
    FillBuffer(scratch, i);
    if (Accepts(scratch)) ++count;
  }
  FreeRecordBuffer(scratch);
  return count;
}

void TMemoryDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // Numbers out of range or equal to the present one are ignored, with no scroll events.
  if (value < 1 || value > RecordCount() || value == RecNo()) return;
  DoBeforeScroll();
  if (Unfiltered()) {
    FCursor = value - 1;
  } else {
    TRecordBuffer scratch = AllocRecordBuffer();
    for (int i = 0, number = 0; i < RowCount(); ++i) {
      FillBuffer(scratch, i);
      if (Accepts(scratch) && ++number == value) {
        FCursor = i;
        break;
      }
    }
    FreeRecordBuffer(scratch);
  }
  // Only the cursor has moved so far; this makes the framework fetch its buffers again around it.
  Resync({rmCenter});
  DoAfterScroll();
}

// --- Editing --------------------------------------------------------------------------

void TMemoryDataSet::InternalInsert() {
  Log.push_back("InternalInsert");
  FEditBlobs.clear();
}

void TMemoryDataSet::InternalEdit() {
  Log.push_back("InternalEdit");
  // Works on a copy, so a cancel can drop the changes and leave the row's BLOBs as they were.
  FEditBlobs = FRows[static_cast<std::size_t>(FCursor)].Blobs;
}

void TMemoryDataSet::InternalCancel() {
  Log.push_back("InternalCancel");
  FEditBlobs.clear();
}

void TMemoryDataSet::StoreRecord(TRecordBuffer buffer, bool inserting, bool append) {
  // Copies only the bitmap and field data; bookmark, flag and calculated values belong to the
  // buffer, not the row.
  Row row{0, std::vector<uint8_t>(buffer, buffer + FBookmarkOffset), {}};
  for (auto& [fieldNo, blob] : FEditBlobs)
    if (!IsNullIn(buffer, fieldNo)) row.Blobs[fieldNo] = blob;
  FEditBlobs.clear();
  if (!inserting) {
    int index = IndexOfId(IdOf(buffer));
    // The edited row keeps its id, so bookmarks to it stay valid.
    row.Id = FRows[static_cast<std::size_t>(index)].Id;
    FRows[static_cast<std::size_t>(index)] = std::move(row);
    FCursor = index;
    return;
  }
  row.Id = FNextId++;
  // The new record goes before the one it was inserted at, at the start of
  // an empty table, or at the end for an append.
  int index = RowCount();
  if (!append && GetBookmarkFlag(buffer) != bfEOF) {
    // The buffer's bookmark names the row the insert happened at; inserting at index 2 moves the
    // old row 2 to 3. An id that is not found falls back to the end.
    index = GetBookmarkFlag(buffer) == bfBOF ? 0 : IndexOfId(IdOf(buffer));
    if (index < 0) index = RowCount();
  }
  FRows.insert(FRows.begin() + index, std::move(row));
  FCursor = index;
}

void TMemoryDataSet::InternalPost() {
  Log.push_back("InternalPost");
  StoreRecord(ActiveBuffer(), State() == dsInsert, false);
}

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  Log.push_back("InternalAddRecord");
  StoreRecord(buffer, true, append);
}

void TMemoryDataSet::InternalDelete() {
  Log.push_back("InternalDelete");
  // The cursor stays put and so lands on the row that followed, or on RowCount() when the last row
  // was deleted.
  FRows.erase(FRows.begin() + FCursor);
}

// --- Searching ------------------------------------------------------------------------

int TMemoryDataSet::FindRow(const std::u16string& keyFields, const Variant& keyValues,
                            TLocateOptions options) {
  std::vector<TField*> fields = GetFieldList(keyFields);
  TRecordBuffer buffer = TempBuffer();
  for (int i = 0; i < RowCount(); ++i) {
    FillBuffer(buffer, i);
    if (!Accepts(buffer)) continue;
    TDataSetState saved = SetTempState(dsFilter);
    // Set here as well, because Accepts returns without setting it when there is no filter.
    FFilterBuffer = buffer;
    bool match = true;
    for (std::size_t k = 0; k < fields.size() && match; ++k) {
      // A single key field takes keyValues itself; several take one array element each.
      Variant wanted = fields.size() == 1 ? keyValues : keyValues.Element(k);
      Variant value = fields[k]->Value();
      // Null matches only null and never reaches the comparisons below.
      if (value.IsNull() || wanted.IsNull()) {
        match = value.IsNull() && wanted.IsNull();
      } else if (value.VarType() == varString || value.VarType() == varUString) {
        std::u16string text = value.AsString();
        std::u16string key = wanted.AsString();
        // Cuts the field's text to the key's length: for the key "Sm", "Smith" is compared as
        // "Sm". This applies to each string field of the key.
        if (options.Contains(loPartialKey)) text = text.substr(0, key.size());
        match = options.Contains(loCaseInsensitive) ? SameText(text, key) : text == key;
      } else {
        match = VarCompareValue(value, wanted) == vrEqual;
      }
    }
    RestoreState(saved);
    if (match) return i;
  }
  return -1;
}

bool TMemoryDataSet::Locate(const std::u16string& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  int index = FindRow(keyFields, keyValues, options);
  // A miss leaves the cursor and the buffers alone.
  if (index < 0) return false;
  CursorPosChanged();
  FCursor = index;
  Resync({rmExact, rmCenter});
  DoAfterScroll();
  return true;
}

Variant TMemoryDataSet::Lookup(const std::u16string& keyFields, const Variant& keyValues,
                               const std::u16string& resultFields) {
  int index = FindRow(keyFields, keyValues, {});
  if (index < 0) return Variant::Null();
  TRecordBuffer buffer = TempBuffer();
  FillBuffer(buffer, index);
  // The state has to last until the result fields are read, because dsCalcFields is what sends
  // GetFieldData to CalcBuffer. The cursor is not moved, so a lookup leaves the current record as
  // it is.
  TDataSetState saved = SetTempState(dsCalcFields);
  return Finally(
      [&] {
        CalculateFields(buffer);
        return GetFieldValues(resultFields);
      },
      [&] { RestoreState(saved); });
}

}  // namespace rtl::testing
