// TDBGridFooter: the footer row under the cells of a data-bound grid. It
// has one cell per shown column, lined up with the header's sections as
// they are moved, resized and scrolled, painted in the column's footer
// colour with its footer text in the column's footer font colour (the
// grid's button colours where the column sets none). The grid's view places
// it and keeps the cells' area above it.
#pragma once

#include <QWidget>

namespace ui {

class TNextDBGrid6;

class TDBGridFooter : public QWidget {
public:
  TDBGridFooter(TNextDBGrid6& grid, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TNextDBGrid6& FGrid;
};

}  // namespace ui
