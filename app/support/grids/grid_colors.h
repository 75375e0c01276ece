// The colours of the grids: either the active skin's (the skin manager's
// highlight, active-edit, global and global-font colours) or the system
// colours of the look in force. Both put the grid's style to match
// (user-defined for a skin, modern otherwise), give every column the same
// cell, header and footer colours and repaint the grid.
//
// The data-bound grid also switches its parent colour off and takes the
// menu colour for alternating rows. The tree grid keeps its alternating-row
// colour and changes inside its update bracket, which is closed on every
// path.
#pragma once

namespace ui {
class TNextDBGrid6;
class TNextGrid6;
class TsSkinManager;
}  // namespace ui

namespace app::support {

// All return true when the grid has columns; the colours are set either way.
bool ApplySkinToDBGrid(ui::TNextDBGrid6& grid, const ui::TsSkinManager& skinManager);
bool ResetDBGridColors(ui::TNextDBGrid6& grid);
bool ApplySkinToGrid(ui::TNextGrid6& grid, const ui::TsSkinManager& skinManager);
bool ResetGridColors(ui::TNextGrid6& grid);

}  // namespace app::support
