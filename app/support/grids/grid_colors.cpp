#include "app/support/grids/grid_colors.h"

#include "ui/grids/next_db_grid.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/system_colors.h"

namespace app::support {

namespace {

void SetGridColors(ui::TNextDBGrid6& grid, ui::TGridStyle style, const ui::TGridColors& colors,
                   const ui::TColumnColors& columnColors) {
  grid.SetStyle(style);
  grid.SetParentColor(false);
  grid.SetColors(colors);
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.Columns(i)->Colors = columnColors;
  grid.Repaint();
}

}  // namespace

bool ApplySkinToDBGrid(ui::TNextDBGrid6& grid, const ui::TsSkinManager& skinManager) {
  ui::TGridColors colors;
  colors.Selection = skinManager.HighlightColor();
  colors.SelectionText = skinManager.HighlightFontColor();
  colors.InactiveSelection = skinManager.ActiveEditColor();
  colors.Background = skinManager.GlobalColor();
  colors.AlternatingRows = ui::SystemColor(ui::clMenu);
  colors.GridLines = skinManager.GlobalFontColor();
  const auto face = skinManager.GlobalColor();
  const auto font = skinManager.GlobalFontColor();
  SetGridColors(grid, ui::gsUserDefined, colors, {face, font, face, font, face, font});
  return grid.ColumnCount() > 0;
}

bool ResetDBGridColors(ui::TNextDBGrid6& grid) {
  ui::TGridColors colors;
  colors.Selection = ui::SystemColor(ui::clHighlight);
  colors.SelectionText = ui::SystemColor(ui::clHighlightText);
  colors.InactiveSelection = ui::SystemColor(ui::clBtnFace);
  colors.Background = ui::SystemColor(ui::clWindow);
  colors.AlternatingRows = ui::SystemColor(ui::clMenu);
  colors.GridLines = ui::SystemColor(ui::clBtnFace);
  const auto window = ui::SystemColor(ui::clWindow);
  const auto face = ui::SystemColor(ui::clBtnFace);
  const auto text = ui::SystemColor(ui::clWindowText);
  SetGridColors(grid, ui::gsModern, colors, {window, text, face, text, window, text});
  return grid.ColumnCount() > 0;
}

}  // namespace app::support
