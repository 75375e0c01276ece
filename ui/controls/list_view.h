// TsListView in report style: columns with headers (which can be hidden),
// items with a caption and sub-items, whole-row selection of one or (with
// MultiSelect) several items and their count, a notice when the selection
// changes, double click and keys.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/control.h"

class QTreeWidget;

namespace ui {

class TsListView : public TControl {
public:
  explicit TsListView(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsListView"; }

  int AddColumn(const std::u16string& caption, int width);
  int ColumnCount() const;
  // Raise rtl::Exception "List index out of bounds (n)" outside.
  std::u16string ColumnCaption(int column) const;
  void SetColumnCaption(int column, const std::u16string& caption);
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  bool ShowColumnHeaders() const;
  void SetShowColumnHeaders(bool value);

  // Returns the new item's index.
  int AddItem(const std::u16string& caption, const std::vector<std::u16string>& subItems = {});
  int ItemCount() const;
  void Clear();
  // Raise rtl::Exception "List index out of bounds (n)" outside.
  std::u16string Caption(int item) const;
  std::u16string SubItem(int item, int subItem) const;
  void SetSubItem(int item, int subItem, const std::u16string& text);
  // Raises rtl::Exception "List index out of bounds (n)" outside.
  void DeleteItem(int item);

  bool MultiSelect() const;
  void SetMultiSelect(bool value);
  bool Selected(int item) const;
  void SetSelected(int item, bool value);
  int SelCount() const;
  // The first selected item; -1 when none.
  int ItemIndex() const;

  // After the selection changed, by the user or the program.
  rtl::TNotifyEvent OnSelectItem;
  TKeyEvent OnKeyDown;
  // Called by the view only.
  void KeyDown(int& key, Qt::KeyboardModifiers shift);

private:
  QTreeWidget* View() const;
  void Check(int item) const;
  void CheckColumn(int column) const;
};

}  // namespace ui
