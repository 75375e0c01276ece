/*
 * Relays a dataset's state and data events to the attached links, then to the source's own
 * handlers. State changes pass through UpdateState and SetState, which drop repeats; other events
 * are ignored while the source is inactive. Attaching or detaching a link also makes the dataset
 * recompute its buffer count.
 */
#include "rtl/db/dataset/data_source.h"

#include <algorithm>

#include "rtl/db/dataset/data_link.h"
#include "rtl/db/dataset/db_messages.h"

namespace rtl {

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Handlers are cleared first, so detaching below cannot call them on a half-destroyed source.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  OnUpdateData = nullptr;
  SetDataSet(nullptr);
  while (!FDataLinks.empty()) RemoveDataLink(FDataLinks.back());
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // The check precedes the detach, so a refused dataset leaves the present one attached. Null
  // passes it, which is how a source is detached.
  if (IsLinkedTo(value)) DatabaseError(dbmsg::SCircularDataLink, this);
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  if (value != nullptr) value->AddDataSource(this);
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  while (dataSet != nullptr) {
    TDataSource* source = dataSet->GetDataSource();
    if (source == nullptr) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::UpdateState() {
  // A disabled source reports dsInactive even over an open dataset, which also stops Edit and
  // event forwarding.
  SetState(FEnabled && FDataSet != nullptr ? FDataSet->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (FState == value) return;
  TDataSetState prior = FState;
  // Stored before anyone is notified, so a nested call with the same state returns at once.
  FState = value;
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
  if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // Handled ahead of the inactive check, since this event is what wakes an inactive source.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent event, intptr_t info) {
  // Links showing one record first, so that editors hold the current values
  // before a grid repaints. A link may detach itself while it handles the event.
  std::vector<TDataLink*> links = FDataLinks;
  auto attached = [this](TDataLink* link) {
    return std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end();
  };
  // Each pass runs newest first: links added as A (10 buffers), B (1), C (1) are told in the order
  // C, B, A.
  for (bool single : {true, false})
    for (auto it = links.rbegin(); it != links.rend(); ++it)
      if (((*it)->FBufferCount == 1) == single && attached(*it)) (*it)->DataEvent(event, info);
}

void TDataSource::AddDataLink(TDataLink* dataLink) {
  FDataLinks.push_back(dataLink);
  dataLink->FDataSource = this;
  if (FDataSet != nullptr) FDataSet->UpdateBufferCount();
  dataLink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* dataLink) {
  dataLink->FDataSource = nullptr;
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), dataLink), FDataLinks.end());
  dataLink->UpdateState();
  // Runs after the erase, so the removed link no longer counts.
  if (FDataSet != nullptr) FDataSet->UpdateBufferCount();
}

}  // namespace rtl
