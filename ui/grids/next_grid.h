// TNextGrid6: the unbound tree grid. Rows form a flat list in tree order
// (a parent before its children, each child after its elder siblings'
// descendants) with levels 0 to 2; cells are addressed by column and row.
// One column carries the expand indicators. Selecting a row, by mouse, key
// or program, first asks OnSelectQuery, which may refuse, then fires
// OnSelect; a press on a row's expand indicator only expands or collapses
// it. Rows keep their index when collapsed, so walking 0..RowCount()-1 visits
// every row.
#pragma once

#include <QColor>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/control.h"
#include "ui/grids/grid_looks.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

using TSelectQueryEvent = std::function<void(rtl::TPersistent* sender, int row, bool& accept)>;
using TRowEvent = std::function<void(rtl::TPersistent* sender, int row)>;
using TTreeCellColorEvent =
    std::function<void(rtl::TPersistent* sender, int column, int row, QColor& color, bool selected)>;

class TNextGrid6 : public TControl {
public:
  static constexpr int MaxLevel = 2;

  explicit TNextGrid6(rtl::TComponent* owner);
  const char* ClassName() const override { return "TNextGrid6"; }

  // --- Columns
  int AddColumn(const std::u16string& header, int width, bool visible = true);
  int ColumnCount() const;
  // Raise rtl::Exception "List index out of bounds (n)" outside.
  std::u16string ColumnHeader(int column) const;
  void SetColumnHeader(int column, const std::u16string& header);
  bool ColumnVisible(int column) const;
  void SetColumnVisible(int column, bool visible);
  int TreeColumn() const;
  void SetTreeColumn(int column);
  void SetHeaderVisible(bool visible);

  // --- Rows: the new row's index. A child goes after its parent's last
  // descendant; raises rtl::Exception past level 2 or for a bad parent.
  int AddRow();
  int AddChildRow(int parent);
  int RowCount() const { return static_cast<int>(FRows.size()); }
  void ClearRows();
  // Removes a row without children; a selection on it is cleared without
  // events (the caller selects the row it wants). Raises rtl::Exception for
  // a row with children.
  void DeleteRow(int row);
  int Level(int row) const;
  // -1 for a top-level row.
  int Parent(int row) const;
  int ChildCount(int row) const;
  bool HasChildren(int row) const { return ChildCount(row) > 0; }
  bool Expanded(int row) const;
  void SetExpanded(int row, bool expanded);
  void ExpandAll();
  void CollapseAll();
  std::u16string Cell(int column, int row) const;
  void SetCell(int column, int row, const std::u16string& text);
  // A row drawn in its own font weight and background.
  void SetRowStyle(int row, bool bold, const QColor& background);

  // -1 when none. Setting asks OnSelectQuery first; -1 clears.
  int SelectedRow() const;
  void SetSelectedRow(int row);

  // --- Looks. The tree shows no grid lines, alternating rows or footer;
  // their colours are kept all the same.
  TGridStyle Style() const { return FStyle; }
  void SetStyle(TGridStyle value) { FStyle = value; }
  const TGridColors& Colors() const { return FColors; }
  void SetColors(const TGridColors& colors);
  // Raise rtl::Exception "List index out of bounds (n)" outside.
  const TColumnColors& ColumnColors(int column) const;
  void SetColumnColors(int column, const TColumnColors& colors);
  // Repaints headers and cells (unless an update is open).
  void Repaint();

  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  TSelectQueryEvent OnSelectQuery;
  TRowEvent OnSelect;
  TTreeCellColorEvent OnCellColor;

  // Called by the view only.
  bool QuerySelect(int row);
  void FireCellColor(int column, int row, QColor& color, bool selected);
  int RowOf(const QTreeWidgetItem* item) const;
  bool SettingSelection() const { return FSettingSelection; }
  QTreeWidget* Tree() const;

private:
  QTreeWidgetItem* Item(int row) const;
  void CheckColumn(int column) const;

  std::vector<QTreeWidgetItem*> FRows;  // in tree order; owned by the view
  std::vector<TColumnColors> FColumnColors;  // one per column
  TGridColors FColors;
  TGridStyle FStyle = gsModern;
  int FUpdateCount = 0;
  bool FSettingSelection = false;
};

}  // namespace ui
