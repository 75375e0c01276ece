// TADLTable: key editing and key search, ranges, and following a master
// dataset. Every key lives in one of the dataset's key buffers: a record
// image written through the dataset's fields in the set-key state, with the
// key header (modified, exclusive, field count) at the cursor's KeyOffset.
#include <cstring>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/table/table.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_messages.h"

namespace adl {
namespace {

// The key header's fields, from KeyOffset.
constexpr int32_t HeaderModified = 0;
constexpr int32_t HeaderExclusive = 1;
// The count is a 32-bit little-endian number in bytes 2 to 5, right after the two flag bytes. It
// need not be aligned, so it is read and written through GetLE and PutLE.
constexpr int32_t HeaderFieldCount = 2;

// Callers pass different codes, so the error's code points to the operation that found no cursor.
TADLCursor& RequireCursor(TADLCursor* cursor, int32_t code) {
  if (cursor == nullptr) throw EADLException(code, msg::SNilPointer);
  return *cursor;
}

uint8_t* Header(const TADLCursor& cursor, uint8_t* keyBuffer) { return keyBuffer + cursor.KeyOffset(); }

// A count of 0 stands for all the index's fields; PrepareKeySearch and SetCursorRange translate
// it.
int32_t HeaderCount(const TADLCursor& cursor, uint8_t* keyBuffer) {
  return rtl::GetLE<int32_t>(Header(cursor, keyBuffer) + HeaderFieldCount);
}

void SetHeaderCount(const TADLCursor& cursor, uint8_t* keyBuffer, int32_t count) {
  rtl::PutLE<int32_t>(Header(cursor, keyBuffer) + HeaderFieldCount, count);
}

}  // namespace

// ---- Key editing -------------------------------------------------------------------

void TADLTable::BeginKeyEdit(TADLKeyBufferKind kind, bool clear) {
  TADLCursor& cursor = RequireCursor(Handle(), 10286);
  CheckBrowseMode();
  uint8_t* buffer = KeyBuffer(kind);
  SetActiveKeyBuffer(buffer);
  // Keeps the key as it was before this edit, so the copy must come before InitKeyBuffer clears
  // the buffer.
  std::memcpy(KeyBuffer(kbSave), buffer, static_cast<std::size_t>(cursor.KeyBufferSize()));
  if (clear) InitKeyBuffer(buffer);
  SetState(rtl::dsSetKey);
  // Editing goes on from the flag stored with the key: EditKey on a key whose header byte is 1
  // starts with Modified() already true.
  SetModified(Header(cursor, buffer)[HeaderModified] != 0);
  DataEvent(rtl::deDataSetChange, 0);
}

void TADLTable::EndKeyEdit() {
  TADLCursor& cursor = RequireCursor(Handle(), 10288);
  // Sent while the state is still dsSetKey and before Modified() is read, so a change a listener
  // makes in response still reaches the header.
  DataEvent(rtl::deCheckBrowseMode, 0);
  Header(cursor, ActiveKeyBuffer())[HeaderModified] = Modified() ? 1 : 0;
  SetState(rtl::dsBrowse);
  DataEvent(rtl::deDataSetChange, 0);
}

void TADLTable::Post() {
  TADLDataSet::Post();
  // The base Post runs first. A state that is still dsSetKey afterwards means that a key edit, not
  // a record, is being finished.
  if (State() == rtl::dsSetKey) EndKeyEdit();
}

// The Set forms start from a cleared key, the Edit forms keep the last one. The range forms only
// fill the bound buffers; the cursor's range changes when ApplyRange runs.
void TADLTable::SetKey() { BeginKeyEdit(kbLookup, true); }
void TADLTable::EditKey() { BeginKeyEdit(kbLookup, false); }
void TADLTable::SetRangeStart() { BeginKeyEdit(kbRangeStart, true); }
void TADLTable::SetRangeEnd() { BeginKeyEdit(kbRangeEnd, true); }
void TADLTable::EditRangeStart() { BeginKeyEdit(kbRangeStart, false); }
void TADLTable::EditRangeEnd() { BeginKeyEdit(kbRangeEnd, false); }

bool TADLTable::KeyExclusive() {
  TADLCursor& cursor = RequireCursor(Handle(), 10282);
  if (State() != rtl::dsSetKey) rtl::DatabaseError(rtl::dbmsg::SNotEditing, this);
  // Reads whichever key is being edited: after SetRangeStart the lower bound's flag, after
  // SetRangeEnd the upper bound's.
  return Header(cursor, ActiveKeyBuffer())[HeaderExclusive] != 0;
}

void TADLTable::SetKeyExclusive(bool value) {
  TADLCursor& cursor = RequireCursor(Handle(), 10283);
  if (State() != rtl::dsSetKey) rtl::DatabaseError(rtl::dbmsg::SNotEditing, this);
  Header(cursor, ActiveKeyBuffer())[HeaderExclusive] = value ? 1 : 0;
}

int32_t TADLTable::KeyFieldCount() {
  TADLCursor& cursor = RequireCursor(Handle(), 10284);
  if (State() != rtl::dsSetKey) rtl::DatabaseError(rtl::dbmsg::SNotEditing, this);
  return HeaderCount(cursor, ActiveKeyBuffer());
}

void TADLTable::SetKeyFieldCount(int32_t value) {
  TADLCursor& cursor = RequireCursor(Handle(), 10285);
  if (State() != rtl::dsSetKey) rtl::DatabaseError(rtl::dbmsg::SNotEditing, this);
  // A smaller count limits the key to the leading index fields. With 1 on a three-field index, the
  // search gets a field count of 1; with 0 it gets 3.
  SetHeaderCount(cursor, ActiveKeyBuffer(), value);
}

template <typename Write>
void TADLTable::FillKeyBuffer(TADLKeyBufferKind kind, std::size_t count, Write&& write) {
  TADLCursor& cursor = RequireCursor(Handle(), 10289);
  if (cursor.IndexID() == -1) rtl::DatabaseError(rtl::dbmsg::SNoFieldIndexes, this);
  // In the set-key state the dataset's fields write into the active key buffer and not into a
  // record. The old state comes back also when a write throws, for example on a value that cannot
  // be converted.
  const rtl::TDataSetState saved = SetTempState(rtl::dsSetKey);
  rtl::Finally(
      [&] {
        uint8_t* buffer = InitKeyBuffer(KeyBuffer(kind));
        // Has to precede write, because the fields find their target through the active key
        // buffer.
        SetActiveKeyBuffer(buffer);
        write(cursor, buffer);
        SetHeaderCount(cursor, buffer, static_cast<int32_t>(count));
        Header(cursor, buffer)[HeaderModified] = Modified() ? 1 : 0;
      },
      [&] { RestoreState(saved); });
}

void TADLTable::SetKeyValues(TADLKeyBufferKind kind, const std::vector<rtl::Variant>& values) {
  // Values go to the index fields by position, so {10, 20} fills the first two and stores a count
  // of 2. An empty list stores 0, which a search takes as all index fields.
  FillKeyBuffer(kind, values.size(), [&](TADLCursor&, uint8_t*) {
    for (std::size_t i = 0; i < values.size(); ++i) GetIndexField(static_cast<int>(i))->SetValue(values[i]);
  });
}

void TADLTable::SetKeyValue(TADLKeyBufferKind kind, const TADLVariant& value) {
  FillKeyBuffer(kind, 1, [&](TADLCursor& cursor, uint8_t* buffer) {
    // Writes straight into the key buffer, past the field object. FieldNo counts from 1 and the
    // cursor's fields from 0, so field number 3 becomes 2.
    cursor.SetFieldValue(value, GetIndexField(0)->FieldNo() - 1, false, buffer);
    // As a field's change would.
    SetModified(true);
  });
}

// ---- Key search --------------------------------------------------------------------

void TADLTable::PrepareKeySearch(TADLCursor& cursor) {
  uint8_t* key = KeyBuffer(kbLookup);
  const int32_t count = HeaderCount(cursor, key);
  cursor.SetKeyBuffer(key);
  // Must run after the key is complete, since the count is read from its header here. A count of 0
  // on a three-field index becomes 3.
  cursor.SetKeyFieldCount(count == 0 ? IndexFieldCount() : count);
}

bool TADLTable::GotoKey() {
  TADLCursor& cursor = RequireCursor(Handle(), 10290);
  CheckBrowseMode();
  DoBeforeScroll();
  // The search moves the engine cursor on its own, so the dataset must first forget which buffered
  // record the cursor stood on.
  CursorPosChanged();
  PrepareKeySearch(cursor);
  // On a miss the buffers are not resynchronized, so the records already buffered stay current.
  if (!cursor.FindKey(scEqual)) return false;
  Resync({rtl::rmExact, rtl::rmCenter});
  DoAfterScroll();
  return true;
}

void TADLTable::GotoNearest() {
  TADLCursor& cursor = RequireCursor(Handle(), 10291);
  CheckBrowseMode();
  CursorPosChanged();
  PrepareKeySearch(cursor);
  const bool exclusive = Header(cursor, KeyBuffer(kbLookup))[HeaderExclusive] != 0;
  // With key 10 and records 10 and 12, an exclusive key finds 12 and an ordinary one 10. If no
  // record lies at or beyond the key, the table goes to its last record.
  if (!cursor.FindKey(exclusive ? scGreater : scGreaterEqual)) {
    Last();
    // Last leaves the cursor on the earliest record it buffered.
    UpdateCursorPos();
  }
  Resync({rtl::rmCenter});
}

bool TADLTable::FindKey(const std::vector<rtl::Variant>& keyValues) {
  CheckBrowseMode();
  SetKeyValues(kbLookup, keyValues);
  return GotoKey();
}

// Does the work of FindKey for one value without entering the set-key state: value, count and
// modified flag go directly into the lookup buffer. Unlike GotoKey, it does not call
// DoBeforeScroll or DoAfterScroll.
bool TADLTable::LookUpKey(const TADLVariant& keyValue) {
  CheckBrowseMode();
  TADLCursor& cursor = RequireCursor(Handle(), 10289);
  if (cursor.IndexID() == -1) rtl::DatabaseError(rtl::dbmsg::SNoFieldIndexes, this);
  uint8_t* key = InitKeyBuffer(KeyBuffer(kbLookup));
  cursor.SetFieldValue(keyValue, GetIndexField(0)->FieldNo() - 1, false, key);
  SetHeaderCount(cursor, key, 1);
  // As a field's change would.
  Header(cursor, key)[HeaderModified] = 1;
  CursorPosChanged();
  PrepareKeySearch(cursor);
  if (!cursor.FindKey(scEqual)) return false;
  Resync({rtl::rmExact, rtl::rmCenter});
  return true;
}

void TADLTable::FindNearest(const std::vector<rtl::Variant>& keyValues) {
  CheckBrowseMode();
  SetKeyValues(kbLookup, keyValues);
  GotoNearest();
}

// ---- Ranges ------------------------------------------------------------------------

bool TADLTable::SetCursorRange() {
  TADLCursor& cursor = RequireCursor(Handle(), 10296);
  const auto size = static_cast<std::size_t>(cursor.KeyBufferSize());
  uint8_t* start = KeyBuffer(kbRangeStart);
  uint8_t* end = KeyBuffer(kbRangeEnd);
  uint8_t* currentStart = KeyBuffer(kbCurRangeStart);
  uint8_t* currentEnd = KeyBuffer(kbCurRangeEnd);
  // The comparison covers the headers too, so a changed exclusive flag or field count alone makes
  // a new range. False means that the range is already in force, not that something failed.
  if (std::memcmp(start, currentStart, size) == 0 && std::memcmp(end, currentEnd, size) == 0) return false;
  // The cursor keeps the buffers it is given: it gets the current-range
  // copies, which change only with the range in force, not the ones being
  // edited for the next range.
  std::memcpy(currentStart, start, size);
  std::memcpy(currentEnd, end, size);
  const auto count = [&](uint8_t* buffer) {
    const int32_t n = HeaderCount(cursor, buffer);
    return n == 0 ? IndexFieldCount() : n;
  };
  // If the cursor refuses the range, the copies are reset. Left filled, they would equal the
  // requested range, and a second try would return above without applying it.
  rtl::OnFailure(
      [&] {
        cursor.ApplyRange(currentStart, currentEnd, count(currentStart), count(currentEnd),
                          Header(cursor, currentStart)[HeaderExclusive] != 0,
                          Header(cursor, currentEnd)[HeaderExclusive] != 0);
      },
      [&] {
        InitKeyBuffer(currentStart);
        InitKeyBuffer(currentEnd);
      });
  return true;
}

bool TADLTable::ApplyRange() {
  CheckBrowseMode();
  // An unchanged range keeps the current position; only a new one moves to its first record.
  if (!SetCursorRange()) return false;
  First();
  return true;
}

void TADLTable::CancelRange() {
  CheckBrowseMode();
  // Puts the cursor on the active record before the range goes, so that Resync can reload the
  // buffers around that record.
  UpdateCursorPos();
  if (ResetCursorRange()) Resync({});
}

bool TADLTable::SetRange(const std::vector<rtl::Variant>& startValues, const std::vector<rtl::Variant>& endValues) {
  CheckBrowseMode();
  // Both bounds are written before ApplyRange compares them with the range in force, so the cursor
  // never gets a new start with an old end.
  SetKeyValues(kbRangeStart, startValues);
  SetKeyValues(kbRangeEnd, endValues);
  return ApplyRange();
}

// The one value is both bounds on the first index field: 7 leaves the records whose first index
// field is 7.
bool TADLTable::SetRange(const TADLVariant& keyValue) {
  CheckBrowseMode();
  SetKeyValue(kbRangeStart, keyValue);
  SetKeyValue(kbRangeEnd, keyValue);
  return ApplyRange();
}

// ---- Master and detail -------------------------------------------------------------

void TADLTable::SetMasterSource(rtl::TDataSource* value) {
  // Refused before the link is set: a table that followed itself, directly or through others,
  // would never settle. Null removes the master.
  if (value != nullptr && IsLinkedTo(value)) rtl::DatabaseError(rtl::dbmsg::SCircularDataLink, this);
  FMasterLink->SetDataSource(value);
}

void TADLTable::SetMasterKeyBuffers(const std::vector<rtl::TField*>& masterFields) {
  TADLCursor& cursor = RequireCursor(Handle(), 10299);
  uint8_t* start = KeyBuffer(kbRangeStart);
  const rtl::TDataSetState saved = SetTempState(rtl::dsSetKey);
  rtl::Finally(
      [&] {
        InitKeyBuffer(start);
        SetActiveKeyBuffer(start);
        Header(cursor, start)[HeaderModified] = 1;
        for (std::size_t i = 0; i < masterFields.size(); ++i) {
          rtl::TField& master = *masterFields[i];
          rtl::TField& target = *GetIndexField(static_cast<int>(i));
          // Large integers are copied as 64-bit values. Null is handled first, because reading a
          // null field as a number would turn it into 0.
          if (master.DataType() != rtl::ftLargeint)
            target.Assign(master);
          else if (master.IsNull())
            target.Clear();
          else
            target.SetAsLargeInt(master.AsLargeInt());
        }
        // Only the linked fields count. One master field on a two-field index selects every detail
        // record with that value, whatever its second field holds.
        SetHeaderCount(cursor, start, static_cast<int32_t>(masterFields.size()));
      },
      [&] { RestoreState(saved); });
  // Copied after the header is complete, so both bounds agree in values, flags and field count.
  std::memcpy(KeyBuffer(kbRangeEnd), start, static_cast<std::size_t>(cursor.KeyBufferSize()));
}

void TADLTable::ApplyMasterRange() {
  if (!FMasterLink->Active() || FMasterLink->Fields().empty()) return;
  SetMasterKeyBuffers(FMasterLink->Fields());
  // Sets the range without the browse-mode check and the move to the first record that ApplyRange
  // adds; positioning is left to the caller.
  SetCursorRange();
}

void TADLTable::MasterRecordChanged() {
  CheckBrowseMode();
  SetMasterKeyBuffers(FMasterLink->Fields());
  // If the master moves to a record with the same key values, the buffers match the range in force
  // and the detail table keeps its position.
  ApplyRange();
}

void TADLTable::MasterLinkDisabled() { CancelRange(); }

void TADLTable::DoOnNewRecord() {
  if (FMasterLink->Active() && !FMasterLink->Fields().empty()) {
    const std::vector<rtl::TField*>& masterFields = FMasterLink->Fields();
    // The linked fields are filled before the base class's step, so whatever runs there already
    // sees the master's key in the new record.
    for (std::size_t i = 0; i < masterFields.size(); ++i) SetIndexField(static_cast<int>(i), masterFields[i]);
  }
  TADLDataSet::DoOnNewRecord();
}

}  // namespace adl
