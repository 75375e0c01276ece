#include "ui/controls/control.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMenu>
#include <QLabel>
#include <QVariant>

#include "ui/application/application.h"
#include "ui/base/fonts.h"
#include "ui/base/qt_text.h"
#include "ui/forms/form.h"
#include "ui/menus/menu.h"

namespace ui {

namespace {

// Docks a widget in its parent's layout (alNone: takes it out).
void DockInParent(QWidget* widget, TAlign align) {
  QWidget* parent = widget->parentWidget();
  if (parent == nullptr) return;
  TDockLayout* layout = align == alNone ? dynamic_cast<TDockLayout*>(parent->layout()) : TDockLayout::Of(parent);
  if (layout != nullptr) layout->Dock(widget, align);
}

// Places the parent's docked widgets again after one changed its size or
// visibility.
void RearrangeParent(QWidget* widget) {
  if (widget->parentWidget() == nullptr) return;
  if (auto* layout = dynamic_cast<TDockLayout*>(widget->parentWidget()->layout())) layout->Arrange();
}

// Passes the widget's focus, click, hover and resize events to its control.
class TControlWatcher : public QObject {
public:
  TControlWatcher(TControl& control, QWidget* widget) : QObject(widget), FControl(control) {}
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::MouseButtonDblClick:
      case QEvent::Enter:
      case QEvent::Leave:
      case QEvent::Resize:
        FControl.WidgetEvent(event->type());
        break;
      default: break;
    }
    return false;
  }

private:
  TControl& FControl;
};

}  // namespace

TControl::TControl(rtl::TComponent* owner, QWidget* widget) : rtl::TComponent(owner), FWidget(widget) {
  FWatcher = new TControlWatcher(*this, widget);
  widget->installEventFilter(FWatcher);
}

TControl::~TControl() {
  FActionLink.Set(nullptr);
  // Freeing a widget can send it focus and change events; none may reach
  // handlers of a control already half gone.
  delete FWatcher.data();
  if (FWidget) FWidget->blockSignals(true);
  delete FBoundLabel.data();
  delete FWidget.data();
}

void TControl::SetParent(TControl* parent) {
  FWidget->setParent(parent != nullptr ? parent->ClientWidget() : nullptr);
  if (FVisible) FWidget->show();
  if (FBoundLabel) FBoundLabel->setParent(FWidget->parentWidget());
  DockInParent(FWidget, FAlign);
  PlaceBoundLabel();
}

void TControl::SetParent(TForm* form) {
  FWidget->setParent(form != nullptr ? form->ClientWidget() : nullptr);
  if (FVisible) FWidget->show();
  if (FBoundLabel) FBoundLabel->setParent(FWidget->parentWidget());
  DockInParent(FWidget, FAlign);
  PlaceBoundLabel();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  FPopupMenu = menu;
  FPopupWatch = menu != nullptr ? menu->Menu() : nullptr;
  FWidget->setContextMenuPolicy(menu != nullptr ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
  QObject::disconnect(FWidget, &QWidget::customContextMenuRequested, nullptr, nullptr);
  if (menu == nullptr) return;
  QObject::connect(FWidget, &QWidget::customContextMenuRequested, FWidget, [this](const QPoint& at) {
    if (FPopupWatch.isNull()) return;
    // Scroll areas report the position in their viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(FWidget.data());
    const QPoint global = (area != nullptr ? area->viewport() : FWidget.data())->mapToGlobal(at);
    FPopupMenu->Popup(global.x(), global.y());
  });
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  FWidget->setVisible(visible && FWidget->parentWidget() != nullptr);
  if (FBoundLabel) FBoundLabel->setVisible(visible && FBoundLabelActive);
  if (FAlign != alNone) RearrangeParent(FWidget);
}

void TControl::SetHint(std::u16string hint) {
  FHint = std::move(hint);
  FWidget->setToolTip(ToQString(FHint));
}

std::u16string TControl::Caption() const {
  const char* property = FWidget->metaObject()->indexOfProperty("text") >= 0 ? "text" : "title";
  return FromQString(FWidget->property(property).toString());
}

void TControl::SetCaption(const std::u16string& caption) {
  const char* property = FWidget->metaObject()->indexOfProperty("text") >= 0 ? "text" : "title";
  FWidget->setProperty(property, ToQString(caption));
}

void TControl::SetFontScale(std::u16string_view family, double scale) { SetScaledFont(*FWidget, family, scale); }

void TControl::SetBounds(int left, int top, int width, int height) {
  FWidget->setGeometry(left, top, width, height);
  if (FAlign != alNone) RearrangeParent(FWidget);
  PlaceBoundLabel();
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  DockInParent(FWidget, align);
}

void TControl::SetFocus() { FWidget->setFocus(Qt::OtherFocusReason); }

void TControl::SetBoundLabelActive(bool active) {
  FBoundLabelActive = active;
  if (active && !FBoundLabel) {
    FBoundLabel = new QLabel(FWidget->parentWidget());
    FBoundLabel->setBuddy(FWidget);
  }
  if (FBoundLabel) FBoundLabel->setVisible(active && FVisible && FWidget->parentWidget() != nullptr);
  PlaceBoundLabel();
}

std::u16string TControl::BoundLabelCaption() const {
  return FBoundLabel ? FromQString(FBoundLabel->text()) : std::u16string();
}

void TControl::SetBoundLabelCaption(const std::u16string& caption) {
  if (!FBoundLabel) SetBoundLabelActive(true);
  FBoundLabel->setText(ToQString(caption));
  FBoundLabel->adjustSize();
  PlaceBoundLabel();
}

QLabel* TControl::BoundLabel() {
  if (!FBoundLabel) SetBoundLabelActive(true);
  return FBoundLabel;
}

// The label stands above the control's left edge, unless the parent is laid
// out by rows or boxes, which then place the label too.
void TControl::PlaceBoundLabel() {
  if (!FBoundLabel) return;
  QLayout* parentLayout = FWidget->parentWidget() != nullptr ? FWidget->parentWidget()->layout() : nullptr;
  if (parentLayout != nullptr && dynamic_cast<TDockLayout*>(parentLayout) == nullptr) return;
  FBoundLabel->adjustSize();
  FBoundLabel->move(FWidget->x(), FWidget->y() - FBoundLabel->height() - 2);
}

void TControl::ActionChanged(const TAction& action) {
  SetCaption(action.Caption());
  SetHint(action.Hint());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
  SetCheckedFromAction(action.Checked());
  SetIconFromAction(action.Icon());
}

void TControl::Fire(const rtl::TNotifyEvent& handler) {
  if (handler) Guarded([&] { handler(this); });
}

void TControl::Click() {
  if (TAction* action = Action()) {
    action->Execute();
  } else {
    Fire(OnClick);
  }
}

void TControl::WidgetEvent(int type) {
  switch (QEvent::Type(type)) {
    case QEvent::FocusIn: Fire(OnEnter); break;
    case QEvent::FocusOut: Fire(OnExit); break;
    case QEvent::MouseButtonDblClick: Fire(OnDblClick); break;
    case QEvent::Enter: Fire(OnMouseEnter); break;
    case QEvent::Leave: Fire(OnMouseLeave); break;
    case QEvent::Resize: WidgetResized(); break;
    default: break;
  }
}

}  // namespace ui
