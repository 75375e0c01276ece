#include "ui/base/fonts.h"

#include "ui/base/qt_text.h"

namespace ui {

QString MapFontFamily(std::u16string_view family) {
  const QString name = ToQString(family);
  if (name.compare(u"Tahoma", Qt::CaseInsensitive) == 0 || name.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 ||
      name.compare(u"Segoe UI", Qt::CaseInsensitive) == 0) {
    return QStringLiteral("DejaVu Sans");
  }
  return name;
}

QFont MakeFont(std::u16string_view family, double pointSize) {
  QFont font(MapFontFamily(family));
  font.setPointSizeF(pointSize);
  return font;
}

}  // namespace ui
