// TDataSource: the component through which data links (grids, editors,
// master/detail links) follow a dataset. It mirrors the dataset's state,
// passes its data events on to the links (single-record links before
// multi-record ones, so that editors are current before a grid repaints) and
// fires OnStateChange, OnDataChange and OnUpdateData. Used on the dataset's
// thread.
#pragma once

#include <functional>
#include <vector>

#include "rtl/component/component.h"
#include "rtl/db/dataset/data_set.h"

namespace rtl {

class TDataSource;
using TDataChangeEvent = std::function<void(TDataSource* sender, TField* field)>;
using TDataSourceNotifyEvent = std::function<void(TDataSource* sender)>;

class TDataSource : public TComponent {
public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;
  const char* ClassName() const override { return "TDataSource"; }

  TDataSet* DataSet() const { return FDataSet; }
  // Raises "Circular datalinks are not allowed" when `value` takes its
  // master values from this source, directly or through other datasets.
  void SetDataSet(TDataSet* value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool value) { FAutoEdit = value; }
  TDataSetState State() const { return FState; }
  // Puts the dataset into edit state when AutoEdit allows.
  void Edit();
  // True when `dataSet` reaches this source through its master sources.
  bool IsLinkedTo(TDataSet* dataSet) const;

  TDataSourceNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TDataSourceNotifyEvent OnUpdateData;

private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, intptr_t info);
  void NotifyDataLinks(TDataEvent event, intptr_t info);
  void UpdateState();
  void SetState(TDataSetState value);
  void AddDataLink(TDataLink* dataLink);
  void RemoveDataLink(TDataLink* dataLink);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
  bool FAutoEdit = true;
};

}  // namespace rtl
