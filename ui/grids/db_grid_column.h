// TDBGridColumn: a column of the data-bound grid as a named component owned
// by its grid. It names the field it shows, its header, width, visibility,
// display position, sort state and footer text; its kind says how the value
// is shown (text, memo expanded and top-aligned, check box for a Boolean
// field, date as text in the grid's format settings). Changes reach the grid
// at once.
#pragma once

#include <string>

#include "rtl/component/component.h"
#include "ui/grids/grid_looks.h"

namespace ui {

class TNextDBGrid6;

enum TColumnKind { ckText, ckMemo, ckCheckBox, ckDate };
enum TSortKind { skAscending, skDescending };

class TDBGridColumn : public rtl::TComponent {
public:
  TDBGridColumn(TNextDBGrid6* grid, TColumnKind kind);
  const char* ClassName() const override { return "TDBGridColumn"; }

  TColumnKind Kind() const { return FKind; }
  // The column's place in the grid's collection (what layouts store).
  int Index() const;
  const std::u16string& FieldName() const { return FFieldName; }
  void SetFieldName(std::u16string value);
  const std::u16string& Header() const { return FHeader; }
  void SetHeader(std::u16string value);
  int Width() const;
  void SetWidth(int value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // The display position among all columns, 0 leftmost.
  int Position() const;
  void SetPosition(int value);
  bool Sorted() const { return FSorted; }
  // Setting the flag clears it on every other column of the grid.
  void SetSorted(bool value);
  TSortKind SortKind() const { return FSortKind; }
  void SetSortKind(TSortKind value);
  // The text shown in the column's cell of the grid's footer row.
  const std::u16string& FooterText() const { return FFooterText; }
  void SetFooterText(std::u16string value);
  // Typing into the grid selects the first row whose text in this column
  // starts with what was typed.
  bool IncrementalSearch = false;
  TColumnColors Colors;

private:
  friend class TNextDBGrid6;
  TNextDBGrid6* FGrid;
  TColumnKind FKind;
  std::u16string FFieldName;
  std::u16string FHeader;
  std::u16string FFooterText;
  int FWidth = 80;
  bool FVisible = true;
  bool FSorted = false;
  TSortKind FSortKind = skAscending;
};

}  // namespace ui
