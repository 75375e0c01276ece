#include "app/support/grids/grid_layout.h"

#include <algorithm>
#include <vector>

#include "rtl/file/ini_file.h"
#include "rtl/text/number_text.h"
#include "rtl/text/trim.h"
#include "ui/grids/next_db_grid.h"

namespace app::support {

namespace {

bool Blank(const std::u16string& fileName) { return rtl::Trim(fileName).empty(); }

std::u16string Key(const char16_t* name, int index) { return name + rtl::IntToStr(index); }

struct TSavedColumn {
  ui::TDBGridColumn* Column;
  std::u16string Name;
  int Width;
  int Position;
};

}  // namespace

// The file is written once, whole, when the layout is complete.
bool SaveGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName) {
  if (Blank(fileName)) return false;
  rtl::TMemIniFile ini(fileName);
  const std::u16string& section = grid.Name();
  if (ini.SectionExists(section)) ini.EraseSection(section);
  const int count = grid.ColumnCount();
  if (count == 0) {
    ini.UpdateFile();
    return false;
  }
  ini.WriteInteger(section, u"ColCount", count);
  int sorted = -1;
  for (int i = 0; i < count; ++i) {
    const ui::TDBGridColumn* column = grid.Columns(i);
    ini.WriteString(section, Key(u"ColName", i), column->Name());
    ini.WriteInteger(section, Key(u"ColWidth", i), column->Width());
    ini.WriteInteger(section, Key(u"ColPos", i), column->Position());
    if (column->Sorted()) sorted = i;
  }
  if (sorted >= 0) {
    ini.WriteInteger(section, u"ColSorted", sorted);
    ini.WriteBool(section, u"ColAsc", grid.Columns(sorted)->SortKind() == ui::skAscending);
  }
  ini.UpdateFile();
  return true;
}

bool LoadGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName, bool standard) {
  if (Blank(fileName)) return false;
  rtl::TIniFile ini(fileName);
  const std::u16string section = grid.Name() + (standard ? u"Std" : u"");
  if (!ini.SectionExists(section)) return false;
  ui::TGridUpdate<ui::TNextDBGrid6> update(grid);
  const int count = ini.ReadInteger(section, u"ColCount", 0);
  if (count < 1) return false;
  // Every column is looked up before the first change, so a count beyond
  // the grid's columns raises with the grid as it was.
  std::vector<TSavedColumn> saved;
  for (int i = 0; i < count; ++i) {
    saved.push_back({grid.Columns(i), ini.ReadString(section, Key(u"ColName", i), u"not found"),
                     ini.ReadInteger(section, Key(u"ColWidth", i), 80),
                     ini.ReadInteger(section, Key(u"ColPos", i), i)});
  }
  for (const TSavedColumn& column : saved) {
    column.Column->SetName(column.Name);
    column.Column->SetWidth(column.Width);
  }
  // Moving a column shifts the ones between, so the positions are placed
  // leftmost first: each move then leaves the places already set alone.
  std::stable_sort(saved.begin(), saved.end(),
                   [](const TSavedColumn& a, const TSavedColumn& b) { return a.Position < b.Position; });
  for (const TSavedColumn& column : saved) column.Column->SetPosition(column.Position);
  const int sorted = ini.ReadInteger(section, u"ColSorted", -1);
  if (sorted >= 0) {
    ui::TDBGridColumn* column = grid.Columns(sorted);
    column->SetSortKind(ini.ReadBool(section, u"ColAsc", true) ? ui::skAscending : ui::skDescending);
    column->SetSorted(true);
  }
  return true;
}

bool DeleteGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName) {
  if (Blank(fileName)) return false;
  rtl::TMemIniFile ini(fileName);
  if (!ini.SectionExists(grid.Name())) return true;
  ini.EraseSection(grid.Name());
  ini.UpdateFile();
  return true;
}

}  // namespace app::support
