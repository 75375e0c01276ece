#include "ui/base/fonts.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "ui/base/qt_text.h"

namespace ui {
namespace {

// Lives as a child of the widget whose font it keeps in proportion to the
// application's font. A change of that font is announced to the application
// object and to top-level windows only, so it listens at the application.
class TScaledFont : public QObject {
public:
  explicit TScaledFont(QWidget& widget) : QObject(&widget), FWidget(widget) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  void Set(QString family, double scale) {
    FFamily = std::move(family);
    FScale = scale;
    Apply();
  }

  void Apply() {
    QFont font(FFamily);
    font.setPointSizeF(QApplication::font().pointSizeF() * FScale);
    FWidget.setFont(font);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance()) Apply();
    return false;
  }

private:
  QWidget& FWidget;
  QString FFamily;
  double FScale = 1.0;
};

}  // namespace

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

void SetScaledFont(QWidget& widget, std::u16string_view family, double scale) {
  // The class has no meta-object of its own, so it is told apart by its
  // C++ type.
  TScaledFont* kept = nullptr;
  for (QObject* child : widget.children())
    if (kept == nullptr) kept = dynamic_cast<TScaledFont*>(child);
  if (kept == nullptr) kept = new TScaledFont(widget);
  kept->Set(MapFontFamily(family), scale);
}

}  // namespace ui
