/*
 * Makes labels clickable: the widget turns a left-button release into a call of Click, and the web
 * label puts OpenURL behind OnClick.
 */
#include "ui/controls/labels.h"

#include <QLabel>
#include <QMouseEvent>

#include "ui/base/qt_text.h"
#include "ui/shell/shell_open.h"

namespace ui {

namespace {

class TClickLabel : public QLabel {
public:
  std::function<void()> Clicked;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // A press dragged off the label and released outside does not count as a click.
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
  // setAlignment replaces both directions, so the vertical centring is given again each time.
  Label()->setAlignment(horizontal | Qt::AlignVCenter);
}

void TsLabel::SetWordWrap(bool wrap) { Label()->setWordWrap(wrap); }

TsWebLabel::TsWebLabel(rtl::TComponent* owner) : TsLabel(owner) {
  Widget()->setCursor(Qt::PointingHandCursor);
  // The address opens through OnClick, so assigning another handler replaces the opening. FURL is
  // read at the click, so SetURL may come later.
  OnClick = [this](rtl::TPersistent*) { OpenURL(); };
}

// A label opens addresses only, never a file.
bool TsWebLabel::OpenURL() const { return !ToQString(FURL).trimmed().startsWith(u'/') && ShellOpen(FURL); }

}  // namespace ui
