#include "ui/controls/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "ui/base/qt_text.h"

namespace ui {

namespace {

class TBarWidget : public QFrame {
public:
  explicit TBarWidget(TsStatusBar& bar) : FBar(bar) {}

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) FBar.Clicked(event->position().toPoint().x());
  }

private:
  TsStatusBar& FBar;
};

// A panel whose text, where the bar leaves it too little room, ends in an
// ellipsis inside its frame instead of running past the window's edge.
class TPanelLabel : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void paintEvent(QPaintEvent* event) override {
    const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
    if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
      QLabel::paintEvent(event);
      return;
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
  }
};

Qt::Alignment AlignmentOf(TAlignment alignment) {
  const Qt::Alignment horizontal = alignment == taCenter        ? Qt::AlignHCenter
                                   : alignment == taRightJustify ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
  return horizontal | Qt::AlignVCenter;
}

}  // namespace

TsStatusBar::TsStatusBar(rtl::TComponent* owner) : TControl(owner, new TBarWidget(*this)) {
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  FSimple = new QLabel(Widget());
  FSimple->hide();
  layout->addWidget(FSimple, 1);
  layout->addStretch(1);
  Widget()->resize(400, 22);
  SetAlign(alBottom);
}

QLabel* TsStatusBar::Panel(int index) const { return FPanels.at(size_t(index)); }

int TsStatusBar::AddPanel(const std::u16string& text, int width, TAlignment alignment) {
  auto* panel = new TPanelLabel(ToQString(text), Widget());
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setAlignment(AlignmentOf(alignment));
  // As wide as its text needs, down to its width only where the bar has no
  // room left.
  panel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  panel->setVisible(!FSimplePanel);
  auto* layout = static_cast<QHBoxLayout*>(Widget()->layout());
  layout->insertWidget(layout->count() - 1, panel);
  layout->setStretch(layout->count() - 1, 0);
  FPanels.push_back(panel);
  if (PanelCount() > 1) SetPanelWidth(PanelCount() - 2, PanelWidth(PanelCount() - 2));
  SetPanelWidth(PanelCount() - 1, width);
  return PanelCount() - 1;
}

std::u16string TsStatusBar::PanelText(int index) const { return FromQString(Panel(index)->text()); }
void TsStatusBar::SetPanelText(int index, const std::u16string& text) { Panel(index)->setText(ToQString(text)); }
int TsStatusBar::PanelWidth(int index) const { return Panel(index)->minimumWidth(); }
void TsStatusBar::SetPanelWidth(int index, int width) {
  QLabel* panel = Panel(index);
  auto* layout = static_cast<QHBoxLayout*>(Widget()->layout());
  // A longer translation or a larger font widens the panel instead of
  // cutting its text; the last panel reaches to the end of the bar and
  // shortens its text where the window is narrower than it.
  const bool last = index + 1 == PanelCount();
  panel->setMinimumWidth(width);
  panel->setMaximumWidth(QWIDGETSIZE_MAX);
  panel->setSizePolicy(last ? QSizePolicy::Ignored : QSizePolicy::Minimum, QSizePolicy::Preferred);
  layout->setStretchFactor(panel, last ? 1 : 0);
}
void TsStatusBar::SetPanelAlignment(int index, TAlignment alignment) {
  Panel(index)->setAlignment(AlignmentOf(alignment));
}

void TsStatusBar::SetSimplePanel(bool simple) {
  FSimplePanel = simple;
  FSimple->setVisible(simple);
  for (QLabel* panel : FPanels) panel->setVisible(!simple);
}

std::u16string TsStatusBar::SimpleText() const { return FromQString(FSimple->text()); }
void TsStatusBar::SetSimpleText(const std::u16string& text) { FSimple->setText(ToQString(text)); }

int TsStatusBar::PanelAt(int x) const {
  if (FSimplePanel) return -1;
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect area = FPanels[size_t(i)]->geometry();
    if (x >= area.left() && x <= area.right()) return i;
  }
  return -1;
}

void TsStatusBar::Clicked(int x) {
  FClickedPanel = PanelAt(x);
  Click();
}

}  // namespace ui
