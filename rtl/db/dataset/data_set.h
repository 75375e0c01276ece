// TDataSet: the dataset framework's record cursor, the base the engine's
// datasets derive from.
//
// The framework keeps a ring of BufferCount record buffers (as many as the
// largest attached data link wants, at least one) plus one spare past the
// valid ones (TempBuffer). Rows enter only through the descendant's
// GetRecord(buffer, gmCurrent|gmNext|gmPrior); the descendant keeps its own
// cursor, which the framework repositions from a buffer's bookmark data
// (UpdateCursorPos) before it steps from there and which is marked unknown
// (CursorPosChanged) whenever it moved apart from the buffers. The descendant
// lays out its buffers (bookmark data and flag, calculated-field area of
// CalcFieldsSize bytes) and answers the virtual hooks below; the framework
// calls them in the platform's order:
//   open:   BeforeOpen, OpenCursor (InternalOpen), buffers, first rows,
//           browse state, AfterOpen, AfterScroll
//   insert: BeforeInsert, BeforeScroll, buffers shifted, InitRecord,
//           InternalInsert, insert state, OnNewRecord, AfterInsert, AfterScroll
//   edit:   BeforeEdit, InternalEdit, calculated fields, edit state, AfterEdit
//   post:   deUpdateRecord, BeforePost, InternalPost, browse state, Resync,
//           AfterPost
//   cancel: BeforeCancel, InternalCancel, browse state, Resync, AfterCancel
//   delete: BeforeDelete, BeforeScroll, InternalDelete, browse state,
//           Resync, AfterDelete, AfterScroll
// Every change is announced to the attached data sources as data events.
// A descendant's destructor calls Destroying() and Close(): the base
// destructor can no longer reach the descendant's hooks. A dataset is used
// by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/component/component.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/enum_set.h"
#include "rtl/db/field/field.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/provider/provider_support.h"
#include "rtl/text/format_settings.h"
#include "rtl/stream/stream.h"
#include "rtl/base/variant.h"

namespace rtl {

class TDataSource;
class TDataLink;

using TRecordBuffer = uint8_t*;
// A record's bookmark data; empty means none.
using TBookmark = std::vector<uint8_t>;

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsInternalCalc, dsOpening
};

// What data events tell data sources and links. Info is the changed field
// (deFieldChange, deRecordChange; 0 for "any field"), the number of buffers
// the ring shifted (deDataSetScroll), else 0.
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
  deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncMode { rmExact, rmCenter };
using TResyncModes = TEnumSet<TResyncMode>;
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TEnumSet<TLocateOption>;
enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TEnumSet<TFilterOption>;
enum TDataAction { daFail, daAbort, daRetry };

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, EDatabaseError& e, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

class TDataSet : public TComponent, public IProviderSupport {
public:
  explicit TDataSet(TComponent* owner);
  ~TDataSet() override;
  const char* ClassName() const override { return "TDataSet"; }

  // --- Opening and state
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  virtual void SetActive(bool value);
  TDataSetState State() const { return FState; }
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }
  bool DefaultFields() const { return FDefaultFields; }
  // The dataset is being freed: closing it fires no events.
  bool IsDestroying() const { return FDestroying || ComponentState().Contains(csDestroying); }
  // Raise EDatabaseError unless the dataset is open / closed.
  void CheckActive();
  void CheckInactive();
  // Posts or cancels a pending edit (as Modified says) and ends a key edit.
  void CheckBrowseMode();

  // --- Navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves the active record; returns how far it got (stops at either end).
  int MoveBy(int distance);
  bool Eof() const { return FEOF; }
  bool Bof() const { return FBOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  // The descendant's numbering: -1 where it has none.
  int RecNo() { return GetRecNo(); }
  virtual void SetRecNo(int) {}
  int RecordCount() { return GetRecordCount(); }
  void Refresh();
  // Re-reads the rows around the cursor: rmExact raises "Record not found"
  // when the cursor's record is gone; rmCenter puts it in the middle of the
  // buffers instead of at the active position.
  virtual void Resync(TResyncModes mode);

  // --- Editing
  void Insert();
  void Append();
  void Edit();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Inserts (appends) a record with the given values (Empty skips a field,
  // Null clears it) and posts it.
  void InsertRecord(const std::vector<Variant>& values);
  void AppendRecord(const std::vector<Variant>& values);
  // Tells the data links to write their pending edits into the record.
  void UpdateRecord();
  void ClearFields();

  // --- Bookmarks
  bool BookmarkAvailable();
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // < 0, 0, > 0 in the descendant's order; an empty bookmark sorts last.
  virtual int CompareBookmarks(const TBookmark& bookmark1, const TBookmark& bookmark2);
  int BookmarkSize() const { return FBookmarkSize; }

  // --- Controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // --- Fields
  TFields* Fields() const { return FFields.get(); }
  int FieldCount() const { return FFields->Count(); }
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  TField* FindField(std::u16string_view fieldName) const { return FFields->FindField(fieldName); }
  TField* FieldByName(std::u16string_view fieldName) const;
  TField* FieldByNumber(int fieldNo) const { return FFields->FieldByNumber(fieldNo); }
  // The fields named in `fieldNames` (separated by ";"); raises for an
  // unknown name.
  std::vector<TField*> GetFieldList(std::u16string_view fieldNames) const;
  std::vector<std::u16string> GetFieldNames() const;
  // One field's value, or an array of the values of several fields.
  Variant GetFieldValues(std::u16string_view fieldNames) const;
  void SetFieldValues(std::u16string_view fieldNames, const Variant& values);
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }
  // Settings for numbers and dates as text in the fields (English unless set).
  const FormatSettings& GetFormatSettings() const { return *FFormatSettings; }
  // `settings` must outlive the dataset.
  void SetFormatSettings(const FormatSettings& settings) { FFormatSettings = &settings; }
  // Called when the field or index definitions change from outside.
  virtual void DefChanged(TDefCollection* sender);
  // Reads the field definitions from the table (opening it for that).
  virtual void InitFieldDefs();
  // Reads the index definitions (descendants with indexes).
  virtual void UpdateIndexDefs() {}

  // --- Field data (the descendant's): `buffer` may be null; see TField.
  virtual bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
  virtual void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // A text field's text (its bytes before the terminator, at most what
  // GetFieldData would hand; no data for NULL) where the descendant holds
  // it, valid until the record or its buffer changes; false when only
  // GetFieldData reads it.
  virtual bool GetFieldText(TField*, std::span<const uint8_t>& /*text*/) { return false; }
  // Whether a field is NULL, where the descendant tells it more cheaply
  // than GetFieldData without a buffer; false when only that reads it.
  virtual bool GetFieldIsNull(TField*, bool& /*isNull*/) { return false; }
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // Hands the BLOB field's whole value to `take` without a stream where the
  // descendant can (the bytes are valid during the call only); false leaves
  // it to CreateBlobStream.
  virtual bool ReadBlobBytes(TField*, const std::function<void(std::span<const uint8_t>)>& /*take*/) {
    return false;
  }
  // Writes the BLOB field's whole value without a stream where the
  // descendant can; false leaves it to CreateBlobStream.
  virtual bool WriteBlobBytes(TField*, std::span<const uint8_t> /*bytes*/) { return false; }
  virtual void CloseBlob(TField*) {}
  // Reads the cursor's current record into `buffer`; false when it cannot.
  virtual bool GetCurrentRecord(TRecordBuffer) { return false; }
  virtual bool GetIsIndexField(TField*) { return false; }

  // --- Filters (evaluated by the descendant)
  const std::u16string& Filter() const { return FFilterText; }
  virtual void SetFilterText(const std::u16string& value) { FFilterText = value; }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool value) { FFiltered = value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions value) { FFilterOptions = value; }
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  virtual void SetOnFilterRecord(const TFilterRecordEvent& value) { FOnFilterRecord = value; }

  // --- Searching (the descendant implements)
  virtual bool Locate(const std::u16string& keyFields, const Variant& keyValues,
                      TLocateOptions options);
  virtual Variant Lookup(const std::u16string& keyFields, const Variant& keyValues,
                         const std::u16string& resultFields);
  // Steps to the next record (GoForward) or prior one that the filter
  // accepts, from the first or last record (Restart); the descendant's.
  virtual bool FindRecord(bool, bool) { return false; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return FFound; }

  // --- Data sources
  // The data source this dataset takes its master values from, if any.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // True when `dataSource` leads back to this dataset through master
  // sources (so it cannot become this dataset's master).
  bool IsLinkedTo(TDataSource* dataSource) const;
  virtual void GetDetailLinkFields(std::vector<TField*>& masterFields,
                                   std::vector<TField*>& detailFields);
  // Tells the fields, the data sources and their links about `event`.
  virtual void DataEvent(TDataEvent event, intptr_t info);

  // --- Provider support: the framework's answers (IProviderSupport).
  // The fields whose ProviderFlags hold pfInKey, joined by ";".
  std::u16string PSGetKeyFields() override;
  // An active dataset goes back to its first record.
  void PSReset() override;

  // --- Events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

protected:
  // --- Record buffers (descendant)
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  virtual int GetRecordSize() { return 0; }
  virtual void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  // Framework: InternalInitRecord, ClearCalcFields, flag bfInserted.
  virtual void InitRecord(TRecordBuffer buffer);
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void ClearCalcFields(TRecordBuffer) {}

  // --- Cursor (descendant)
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalHandleException() {}
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const uint8_t* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalRefresh() {}
  virtual void InternalInsert() {}
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  // Stores the record in `buffer` (InsertRecord/AppendRecord).
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual bool GetCanModify() { return true; }
  virtual int GetRecNo() { return -1; }
  virtual int GetRecordCount() { return -1; }

  // --- Opening and closing (framework; descendants extend)
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor();
  // Creates a field for each field definition (default fields).
  virtual void CreateFields();
  virtual void DestroyFields();
  // Binds the fields to their definitions and lays out the calculated-field
  // area (binding), or unbinds them.
  void BindFields(bool binding);
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // --- State
  void SetState(TDataSetState value);
  // Enters a temporary state (dsCalcFields, dsFilter, ...) without telling
  // anyone; returns the state to restore.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  void SetModified(bool value) { FModified = value; }
  void CheckCanModify();
  // Positions the descendant's cursor on the active record.
  void UpdateCursorPos();
  // The descendant's cursor no longer stands on a buffered record.
  void CursorPosChanged() { FCurrentRecord = -1; }
  void SetBookmarkSize(int value) { FBookmarkSize = value; }
  // A descendant's destructor calls it before it closes the dataset.
  void Destroying() { FDestroying = true; }
  void SetFound(bool value) { FFound = value; }

  // --- Calculated fields
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  // Computes the calculated and lookup fields of `buffer` in dsCalcFields
  // (the descendant calls it after filling a buffer).
  virtual void GetCalcFields(TRecordBuffer buffer);
  virtual void CalculateFields(TRecordBuffer buffer);

  // --- Buffers
  // The active record's buffer and the spare one past the valid records;
  // nullptr while the dataset has no buffers (closed).
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord]; }
  TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FRecordCount]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  TRecordBuffer Buffers(int index) const { return FBuffers[index]; }
  int BufferCount() const { return FBufferCount; }
  int CurrentRecord() const { return FCurrentRecord; }
  int ActiveRecord() const { return FActiveRecord; }
  bool InternalCalcFields() const { return FInternalCalcFields; }

  // --- Events (descendants may add to them)
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }

private:
  friend class TDataSource;
  friend class TDataLink;

  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  void DoInternalOpen();
  // First (last = false) and Last.
  void MoveToEnd(bool last);
  void OpenCursorComplete();
  // Runs an Internal operation, letting the error event retry or abort.
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);
  void BeginInsertAppend();
  void EndInsertAppend();
  // Rebuilds the buffers after an insert or append failed to start.
  void DropInsertedRecord();
  void InsertOrAppendRecord(const std::vector<Variant>& values, bool append);
  void SetCurrentRecord(int index);
  void ActivateBuffers();
  void ClearBuffers();
  void MoveBuffer(int curIndex, int newIndex);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetBufListSize(int value);
  void SetBufferCount(int value);
  void UpdateBufferCount();
  void UpdateCalcFields();
  void AddDataSource(TDataSource* dataSource);
  void RemoveDataSource(TDataSource* dataSource);
  // Moves the first buffered record of every active link by `delta`.
  void AdjustFirstRecords(int delta);

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FFound = false;
  bool FDefaultFields = false;
  bool FInternalOpenComplete = false;
  bool FAutoCalcFields = true;
  bool FInternalCalcFields = false;
  bool FStreamedActive = false;
  bool FDestroying = false;
  std::vector<TRecordBuffer> FBuffers;  // BufferCount + 1 while open
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  TRecordBuffer FCalcBuffer = nullptr;
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  std::u16string FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions;
  TFilterRecordEvent FOnFilterRecord;
  const FormatSettings* FFormatSettings;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;
  std::vector<TDataSource*> FDataSources;
};

}  // namespace rtl
