// The looks both grids share: their style, the grid-wide colours and the
// colours of one column.
#pragma once

#include <QColor>

class QWidget;

namespace ui {

enum TGridStyle { gsModern, gsUserDefined };

struct TGridColors {
  QColor Selection{0x33, 0x99, 0xff}, SelectionText{Qt::white}, InactiveSelection{0xf0, 0xf0, 0xf0};
  QColor Background{Qt::white}, AlternatingRows{0xf0, 0xf0, 0xf0}, GridLines{0xf0, 0xf0, 0xf0};
};

// Per-column colours; an invalid colour leaves the grid's own.
struct TColumnColors {
  QColor Cell, CellFont, Header, HeaderFont, Footer, FooterFont;
};

// Puts the colours into the view's palette, `background` as its base; the
// selection stays visible, in its inactive colour, while the view is not
// focused.
void SetGridPalette(QWidget& view, const TGridColors& colors, const QColor& background);

}  // namespace ui
