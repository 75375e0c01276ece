// TDataLink and its master/detail kinds: how a control or a dependent
// dataset follows a data source.
//
// A link asks for BufferCount records (a grid shows several); the dataset
// keeps at least as many buffers as its largest link wants. ActiveRecord and
// RecordCount are relative to the link's own window of buffers, which the
// link keeps around the dataset's active record as the ring scrolls. The
// notification hooks (ActiveChanged, DataSetChanged, DataSetScrolled,
// RecordChanged, ...) are virtual; subclasses override what they need.
// A link does not own its data source; the source tells it before it goes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/component/persistent.h"
#include "rtl/db/dataset/data_set.h"

namespace rtl {

class TDataSource;

class TDataLink : public TPersistent {
public:
  TDataLink();
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  const char* ClassName() const override { return "TDataLink"; }

  TDataSource* DataSource() const { return FDataSource; }
  // Raises "DataSource cannot be changed" while DataSourceFixed.
  void SetDataSource(TDataSource* value);
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool value) { FDataSourceFixed = value; }
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int value);
  // Position of the dataset's active record within the link's window; setting
  // it makes another buffered record active (as a grid does to paint rows).
  int ActiveRecord() const;
  void SetActiveRecord(int value);
  // Valid records in the link's window.
  int RecordCount() const;
  // Puts the dataset into edit state (through the source's AutoEdit);
  // returns Editing.
  bool Edit();
  // Calls UpdateData, guarding against the change it causes.
  void UpdateRecord();

protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // `distance` is how many records the link's window moved.
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

private:
  friend class TDataSource;
  friend class TDataSet;

  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  // Keeps the link's window inside the buffers and around the active record.
  void UpdateRange();

  TDataSource* FDataSource = nullptr;
  int FFirstRecord = 0;
  int FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};

// A link through which a dataset follows a master: the dataset it serves is
// its detail (GetDetailDataSet), which IsLinkedTo walks.
class TDetailDataLink : public TDataLink {
public:
  const char* ClassName() const override { return "TDetailDataLink"; }
  TDataSet* DetailDataSet() { return GetDetailDataSet(); }

protected:
  virtual TDataSet* GetDetailDataSet() { return nullptr; }
};

// The master link of a detail table: FieldNames (separated by ";") name the
// master's fields the detail follows. OnMasterChange fires when the master
// moves or one of those fields changes (not in the master's key edit);
// OnMasterDisable when the link has no master fields any more.
class TMasterDataLink : public TDetailDataLink {
public:
  explicit TMasterDataLink(TDataSet* dataSet);
  const char* ClassName() const override { return "TMasterDataLink"; }

  const std::u16string& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::u16string& value);
  const std::vector<TField*>& Fields() const { return FFields; }

  std::function<void(TMasterDataLink* sender)> OnMasterChange;
  std::function<void(TMasterDataLink* sender)> OnMasterDisable;

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;
  TDataSet* GetDetailDataSet() override { return FDataSet; }

private:
  TDataSet* FDataSet;
  std::u16string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace rtl
