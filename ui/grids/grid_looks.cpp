/*
 * Sets the selection colours separately for the active and inactive states, starting from the
 * view's present palette so that its other colours stay.
 */
#include "ui/grids/grid_looks.h"

#include <QPalette>
#include <QWidget>

namespace ui {

void SetGridPalette(QWidget& view, const TGridColors& colors, const QColor& background) {
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Active, QPalette::Highlight, colors.Selection);
  palette.setColor(QPalette::Active, QPalette::HighlightedText, colors.SelectionText);
  palette.setColor(QPalette::Inactive, QPalette::Highlight, colors.InactiveSelection);
  // TGridColors has no text colour for an inactive selection, so the ordinary text colour is used.
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
  view.setPalette(palette);
}

}  // namespace ui
