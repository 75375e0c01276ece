/*
 * Paints the footer straight from the grid's columns and the view's header on each paint, keeping
 * no copy of either, so a change to a column or to the header shows once the widget is updated.
 */
#include "ui/grids/db_grid_footer.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "ui/base/qt_text.h"
#include "ui/grids/next_db_grid.h"

namespace ui {

TDBGridFooter::TDBGridFooter(TNextDBGrid6& grid, QWidget* parent) : QWidget(parent), FGrid(grid) {}

void TDBGridFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QTableView& view = *FGrid.View();
  const QHeaderView& header = *view.horizontalHeader();
  const QPalette& palette = view.palette();
  painter.fillRect(rect(), palette.color(QPalette::Button));
  // The header's margin in the cells' text.
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  for (int i = 0; i < FGrid.ColumnCount(); ++i) {
    if (header.isSectionHidden(i)) continue;
    const TDBGridColumn& column = *FGrid.Columns(i);
    // The position is relative to the viewport, with moves and scrolling already in it: a section
    // 120 pixels along in a view scrolled by 50 is painted at x 70.
    const QRect cell(header.sectionViewportPosition(i), 0, header.sectionSize(i), height());
    if (column.Colors.Footer.isValid()) painter.fillRect(cell, column.Colors.Footer);
    painter.setPen(column.Colors.FooterFont.isValid() ? column.Colors.FooterFont
                                                      : palette.color(QPalette::ButtonText));
    painter.drawText(cell.adjusted(margin, 0, -margin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     ToQString(column.FooterText()));
    painter.setPen(FGrid.Colors().GridLines);
    painter.drawLine(cell.topRight(), cell.bottomRight());
  }
  // Drawn last, as the column fills start at y 0 and would cover it.
  painter.setPen(FGrid.Colors().GridLines);
  painter.drawLine(rect().topLeft(), rect().topRight());
}

}  // namespace ui
