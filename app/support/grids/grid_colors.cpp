#include "app/support/grids/grid_colors.h"

#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/system_colors.h"

namespace app::support {

namespace {

// What a grid is given: its style, its colours (but the alternating rows)
// and the colours of each of its columns.
struct TGridScheme {
  ui::TGridStyle Style;
  ui::TGridColors Colors;
  ui::TColumnColors Column;
};

TGridScheme SkinScheme(const ui::TsSkinManager& skin) {
  TGridScheme scheme{ui::gsUserDefined, {}, {}};
  scheme.Colors.Selection = skin.HighlightColor();
  scheme.Colors.SelectionText = skin.HighlightFontColor();
  scheme.Colors.InactiveSelection = skin.ActiveEditColor();
  scheme.Colors.Background = skin.GlobalColor();
  scheme.Colors.GridLines = skin.GlobalFontColor();
  const auto face = skin.GlobalColor();
  const auto font = skin.GlobalFontColor();
  scheme.Column = {face, font, face, font, face, font};
  return scheme;
}

TGridScheme SystemScheme() {
  using ui::SystemColor;
  TGridScheme scheme{ui::gsModern, {}, {}};
  scheme.Colors.Selection = SystemColor(ui::clHighlight);
  scheme.Colors.SelectionText = SystemColor(ui::clHighlightText);
  scheme.Colors.InactiveSelection = SystemColor(ui::clBtnFace);
  scheme.Colors.Background = SystemColor(ui::clWindow);
  scheme.Colors.GridLines = SystemColor(ui::clBtnFace);
  const auto window = SystemColor(ui::clWindow);
  const auto face = SystemColor(ui::clBtnFace);
  const auto text = SystemColor(ui::clWindowText);
  scheme.Column = {window, text, face, text, window, text};
  return scheme;
}

bool Paint(ui::TNextDBGrid6& grid, TGridScheme scheme) {
  grid.SetStyle(scheme.Style);
  grid.SetParentColor(false);
  scheme.Colors.AlternatingRows = ui::SystemColor(ui::clMenu);
  grid.SetColors(scheme.Colors);
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.Columns(i)->Colors = scheme.Column;
  grid.Repaint();
  return grid.ColumnCount() > 0;
}

bool Paint(ui::TNextGrid6& grid, TGridScheme scheme) {
  {
    ui::TGridUpdate<ui::TNextGrid6> update(grid);
    grid.SetStyle(scheme.Style);
    scheme.Colors.AlternatingRows = grid.Colors().AlternatingRows;
    grid.SetColors(scheme.Colors);
    for (int i = 0; i < grid.ColumnCount(); ++i) grid.SetColumnColors(i, scheme.Column);
  }
  if (grid.ColumnCount() == 0) return false;
  grid.Repaint();
  return true;
}

}  // namespace

bool ApplySkinToDBGrid(ui::TNextDBGrid6& grid, const ui::TsSkinManager& skinManager) {
  return Paint(grid, SkinScheme(skinManager));
}

bool ResetDBGridColors(ui::TNextDBGrid6& grid) { return Paint(grid, SystemScheme()); }

bool ApplySkinToGrid(ui::TNextGrid6& grid, const ui::TsSkinManager& skinManager) {
  return Paint(grid, SkinScheme(skinManager));
}

bool ResetGridColors(ui::TNextGrid6& grid) { return Paint(grid, SystemScheme()); }

}  // namespace app::support
