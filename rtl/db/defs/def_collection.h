// TNamedItem and TDefCollection: the common ground of field and index
// definitions. A collection owns its items in order; names are unique
// ignoring case. The collection tells its dataset about changes made from
// outside (`OnUpdate`, the dataset's DefChanged), but not about the refills
// the dataset does itself while reading definitions from its table
// (`UpdateDefs`). Not thread-safe: a collection belongs to its dataset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/base/scope_guard.h"

namespace rtl {

class TDataSet;
class TDefCollection;

class TNamedItem {
public:
  virtual ~TNamedItem();
  TNamedItem(const TNamedItem&) = delete;
  TNamedItem& operator=(const TNamedItem&) = delete;

  const std::u16string& Name() const { return FName; }
  // Raises EDatabaseError when another item of the collection has the name.
  void SetName(const std::u16string& value);
  TDefCollection* Collection() const { return FCollection; }
  int Index() const;

protected:
  TNamedItem() = default;
  // Copies the item's properties from an item of the same class.
  virtual void AssignItem(const TNamedItem& source) = 0;
  // Tells the collection that a property changed.
  void Changed();
  // Stores a property and reports the change when the value differs.
  template <typename T>
  void SetProperty(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }

private:
  friend class TDefCollection;
  std::u16string FName;
  TDefCollection* FCollection = nullptr;
};

class TDefCollection {
public:
  virtual ~TDefCollection();
  TDefCollection(const TDefCollection&) = delete;
  TDefCollection& operator=(const TDefCollection&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Position of the item named `name` ignoring case, -1 when none.
  int IndexOf(std::u16string_view name) const;
  void Delete(int index);
  void Clear();
  // Grows with every change of the items, reported or not: a collection
  // showing the stamp it had when it was filled still holds what it was
  // filled with.
  uint64_t ChangeStamp() const { return FChangeStamp; }
  // True while the definitions mirror the dataset's table.
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }
  // Changes between BeginUpdate and EndUpdate are reported once, at the end.
  void BeginUpdate();
  void EndUpdate();
  // Runs `change` between BeginUpdate and EndUpdate, also when it raises;
  // returns what `change` returns.
  template <typename F>
  auto Updating(F&& change) {
    BeginUpdate();
    return Finally(change, [this] { EndUpdate(); });
  }
  std::function<void(TDefCollection*)> OnUpdate;
  // A copy the dataset defers until the items are first read: the change
  // is reported when the copy becomes due (ReportDeferredCopy), the copy
  // made later is not (AssignUnreported).
  void ReportDeferredCopy() { Changed(); }
  void AssignUnreported(const TDefCollection& source);

protected:
  explicit TDefCollection(TDataSet* dataSet);
  TNamedItem* ItemAt(int index) const;
  TNamedItem* AddItem(std::unique_ptr<TNamedItem> item);
  // Replaces the items by copies of `source`'s.
  void AssignItems(const TDefCollection& source);
  virtual std::unique_ptr<TNamedItem> CreateItem() const = 0;
  // Refills the definitions from the dataset through `method` unless they
  // are up to date; the refill is not reported as a change.
  void UpdateDefs(const std::function<void()>& method);
  // Class name used in messages ("TFieldDefs").
  virtual const char16_t* ClassName() const = 0;

private:
  friend class TNamedItem;
  void Changed();
  // Tells OnUpdate about a change, or holds it back until EndUpdate.
  void ReportChange();

  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TNamedItem>> FItems;
  bool FUpdated = false;
  uint64_t FChangeStamp = 0;
  int FUpdateCount = 0;
  int FInternalUpdateCount = 0;
  bool FChangedWhileUpdating = false;
};

}  // namespace rtl
