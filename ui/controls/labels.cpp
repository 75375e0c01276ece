#include "ui/controls/labels.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "ui/base/qt_text.h"

namespace ui {

namespace {

class TClickLabel : public QLabel {
public:
  std::function<void()> Clicked;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && Clicked) Clicked();
  }
};

}  // namespace

TsLabel::TsLabel(rtl::TComponent* owner) : TControl(owner, new TClickLabel) {
  static_cast<TClickLabel*>(Widget())->Clicked = [this] { Click(); };
}

QLabel* TsLabel::Label() const { return static_cast<QLabel*>(Widget()); }

void TsLabel::SetAlignment(TAlignment alignment) {
  const Qt::Alignment horizontal = alignment == taCenter        ? Qt::AlignHCenter
                                   : alignment == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
  Label()->setAlignment(horizontal | Qt::AlignVCenter);
}

void TsLabel::SetWordWrap(bool wrap) { Label()->setWordWrap(wrap); }

TsWebLabel::TsWebLabel(rtl::TComponent* owner) : TsLabel(owner) {
  Widget()->setCursor(Qt::PointingHandCursor);
  OnClick = [this](rtl::TPersistent*) { OpenURL(); };
}

bool TsWebLabel::OpenURL() const {
  const QUrl url(ToQString(FURL));
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https" && scheme != u"mailto")) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace ui
