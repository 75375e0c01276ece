// TIndicatorStyle: a look's Qt style with radio and check indicators drawn
// so that their state shows on every palette. The base style draws a radio
// mark and a box's frame in shades of the window colour, which vanish on a
// dark palette; here the ring and frame take a shade between text and base,
// and the radio mark the highlight colour, whatever the palette. Everything
// else is the base style's. User-interface thread only.
#pragma once

#include <QProxyStyle>
#include <QString>

namespace ui {

class TIndicatorStyle : public QProxyStyle {
 public:
  // Takes the base style over.
  explicit TIndicatorStyle(QStyle* base);

  // The factory key of the base style (QProxyStyle has no name of its own).
  QString BaseName() const;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace ui
