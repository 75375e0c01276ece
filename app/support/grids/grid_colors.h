// The colours of the data-bound grids: either the active skin's (the skin
// manager's highlight, active-edit, global and global-font colours) or the
// system colours of the look in force. Both put the grid's style to match
// (user-defined for a skin, modern otherwise), switch its parent colour off
// and repaint headers and cells.
#pragma once

namespace ui {
class TNextDBGrid6;
class TsSkinManager;
}  // namespace ui

namespace app::support {

// Both return true when the grid has columns; the colours are set either way.
bool ApplySkinToDBGrid(ui::TNextDBGrid6& grid, const ui::TsSkinManager& skinManager);
bool ResetDBGridColors(ui::TNextDBGrid6& grid);

}  // namespace app::support
