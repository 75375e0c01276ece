#include "rtl/db/defs/def_collection.h"

#include "rtl/db/dataset/data_set.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/text/text_case.h"
#include "rtl/base/assert.h"

namespace rtl {

TNamedItem::~TNamedItem() = default;

void TNamedItem::SetName(const std::u16string& value) {
  if (value == FName) return;
  if (FCollection != nullptr && !value.empty()) {
    int other = FCollection->IndexOf(value);
    if (other >= 0 && other != Index())
      DatabaseErrorFmt(dbmsg::SDuplicateName, {value, FCollection->ClassName()},
                       FCollection->DataSet());
  }
  FName = value;
  Changed();
}

int TNamedItem::Index() const {
  if (FCollection == nullptr) return -1;
  for (int i = 0; i < FCollection->Count(); ++i)
    if (FCollection->ItemAt(i) == this) return i;
  return -1;
}

void TNamedItem::Changed() {
  if (FCollection != nullptr) FCollection->Changed();
}

TDefCollection::TDefCollection(TDataSet* dataSet) : FDataSet(dataSet) {}

TDefCollection::~TDefCollection() = default;

int TDefCollection::IndexOf(std::u16string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[i]->FName, name)) return i;
  return -1;
}

TNamedItem* TDefCollection::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    DatabaseErrorFmt(dbmsg::SListIndexError, {index}, DataSet());
  return FItems[index].get();
}

TNamedItem* TDefCollection::AddItem(std::unique_ptr<TNamedItem> item) {
  item->FCollection = this;
  FItems.push_back(std::move(item));
  Changed();
  return FItems.back().get();
}

void TDefCollection::Delete(int index) {
  ItemAt(index);  // range check
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TDefCollection::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TDefCollection::AssignItems(const TDefCollection& source) {
  if (&source == this) return;
  Updating([&] {
    FItems.clear();
    FItems.reserve(source.FItems.size());
    for (const auto& from : source.FItems) {
      auto item = CreateItem();
      item->FCollection = this;
      item->FName = from->FName;
      item->AssignItem(*from);
      FItems.push_back(std::move(item));
    }
    ++FChangeStamp;
    FChangedWhileUpdating = true;
  });
}

void TDefCollection::AssignUnreported(const TDefCollection& source) {
  const bool pending = FChangedWhileUpdating;
  ++FInternalUpdateCount;
  Finally([&] { AssignItems(source); },
          [&] {
            --FInternalUpdateCount;
            FChangedWhileUpdating = pending;
          });
}

void TDefCollection::BeginUpdate() { ++FUpdateCount; }

void TDefCollection::EndUpdate() {
  ADL_ASSERT(FUpdateCount > 0);
  if (--FUpdateCount == 0 && FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    ReportChange();
  }
}

void TDefCollection::Changed() {
  ++FChangeStamp;
  ReportChange();
}

void TDefCollection::ReportChange() {
  if (FUpdateCount > 0) {
    FChangedWhileUpdating = true;
    return;
  }
  if (FInternalUpdateCount == 0 && OnUpdate) OnUpdate(this);
}

void TDefCollection::UpdateDefs(const std::function<void()>& method) {
  if (FUpdated) return;
  ++FInternalUpdateCount;
  BeginUpdate();
  Finally(method, [&] {
    EndUpdate();
    --FInternalUpdateCount;
  });
  FUpdated = true;
}

}  // namespace rtl
