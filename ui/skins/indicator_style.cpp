#include "ui/skins/indicator_style.h"

#include <QPainter>
#include <QStyleOption>

namespace ui {
namespace {

// A colour `part` of the way from `from` to `to`.
QColor ShadeBetween(const QColor& from, const QColor& to, double part) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * part),
                          float(from.greenF() + (to.greenF() - from.greenF()) * part),
                          float(from.blueF() + (to.blueF() - from.blueF()) * part));
}

// The ring of a radio and the frame of a check box: well apart from the
// base they enclose, on light and dark palettes alike.
QColor IndicatorFrame(const QPalette& palette) {
  return ShadeBetween(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.6);
}

}  // namespace

TIndicatorStyle::TIndicatorStyle(QStyle* base) : QProxyStyle(base) {}

QString TIndicatorStyle::BaseName() const { return baseStyle()->name(); }

void TIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
  if (element == PE_IndicatorRadioButton) {
    const QPalette& palette = option->palette;
    const bool enabled = (option->state & State_Enabled) != 0;
    const QRectF ring = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(IndicatorFrame(palette), 1.2));
    painter->setBrush(palette.brush(QPalette::Base));
    painter->drawEllipse(ring);
    if ((option->state & State_On) != 0) {
      const double inset = ring.width() * 0.25;
      painter->setPen(Qt::NoPen);
      painter->setBrush(enabled ? palette.color(QPalette::Highlight)
                                : palette.color(QPalette::Disabled, QPalette::Text));
      painter->drawEllipse(ring.adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (element == PE_IndicatorCheckBox) {
    // The base style's mark stays; its frame is drawn over in a shade that
    // shows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(IndicatorFrame(option->palette));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
}

}  // namespace ui
