#include "ui/forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/actions/key_dispatch.h"
#include "ui/application/application.h"
#include "ui/base/fonts.h"
#include "ui/base/qt_text.h"
#include "ui/menus/menu.h"

namespace ui {

// The top-level widget of a form. A dialog, so that a form can run modally;
// every way of closing it goes through the form's close handling.
class TFormWindow : public QDialog {
public:
  explicit TFormWindow(TForm& form) : FForm(form) {
    setWindowFlags(Qt::Window);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }

  // Ends a modal run without asking the form again.
  void EndModal(int result) { QDialog::done(result); }

  void reject() override { close(); }

protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) FForm.WindowActivated();
    const bool handled = QDialog::event(event);
    // A caption translated or a font changed while the window is up.
    if (event->type() == QEvent::LayoutRequest) FForm.FitToContents();
    return handled;
  }
  void closeEvent(QCloseEvent* event) override { FForm.WindowCloseRequested(event); }
  void keyPressEvent(QKeyEvent* event) override {
    // Neither Escape nor Enter closes a form by itself.
    QWidget::keyPressEvent(event);
  }

private:
  TForm& FForm;
};

TForm* OwningForm(rtl::TComponent* component) {
  for (rtl::TComponent* c = component; c != nullptr; c = c->Owner()) {
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  }
  return nullptr;
}

TForm::TForm(rtl::TComponent* owner)
    : rtl::TComponent(owner), FWindow(new TFormWindow(*this)), FClient(new QWidget(FWindow)),
      FShortcuts(std::make_unique<TFormShortcuts>(*this)) {
  FWindow->layout()->addWidget(FClient);
  // A size until the form sets its own: an empty window is never shown.
  FWindow->resize(400, 300);
  if (Application() != nullptr) Application()->FormCreated(this);
}

TForm::~TForm() {
  if (Application() != nullptr) Application()->FormDestroyed(this);
  // Controls and menus first: their widgets live inside the window.
  DestroyComponents();
  SetMenu(nullptr);
  FShortcuts.reset();
  delete FWindow;
}

QWidget* TForm::Window() const { return FWindow; }

std::u16string TForm::Caption() const { return FromQString(FWindow->windowTitle()); }

void TForm::SetCaption(const std::u16string& caption) { FWindow->setWindowTitle(ToQString(caption)); }

void TForm::SetFont(std::u16string_view family, double pointSize) { FWindow->setFont(MakeFont(family, pointSize)); }

void TForm::SetFontScale(std::u16string_view family, double scale) { SetScaledFont(*FWindow, family, scale); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  Qt::WindowFlags flags = Qt::Window;
  switch (style) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsSingle: flags |= Qt::MSWindowsFixedSizeDialogHint; break;
    case bsSizeable: break;
    case bsDialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
  }
  const bool visible = FWindow->isVisible();
  FWindow->setWindowFlags(flags);
  if (visible) FWindow->show();
}

void TForm::SetMinSize(int width, int height) {
  const QMargins frame = Frame();
  FLeastSize = QSize(std::max(0, width - frame.left() - frame.right()), std::max(0, height - frame.top() - frame.bottom()));
  FWindow->setMinimumSize(FLeastSize);
}

void TForm::SetClientSize(int width, int height) {
  const int menuHeight = FMenu != nullptr ? FMenu->MenuBar()->sizeHint().height() : 0;
  FWindow->resize(width, height + menuHeight);
}

int TForm::ClientWidth() const { return FClient->width(); }
int TForm::ClientHeight() const { return FClient->height(); }

// The frame around the client area as the platform reports it; the
// platform window is made early so that bounds set before the first show
// are outer bounds too.
QMargins TForm::Frame() const {
  FWindow->winId();
  return FWindow->windowHandle() != nullptr ? FWindow->windowHandle()->frameMargins() : QMargins();
}

int TForm::Left() const { return FWindow->geometry().left() - Frame().left(); }
int TForm::Top() const { return FWindow->geometry().top() - Frame().top(); }
int TForm::Width() const { return FWindow->geometry().width() + Frame().left() + Frame().right(); }
int TForm::Height() const { return FWindow->geometry().height() + Frame().top() + Frame().bottom(); }

void TForm::SetBounds(int left, int top, int width, int height) {
  const QMargins frame = Frame();
  FWindow->setGeometry(left + frame.left(), top + frame.top(), width - frame.left() - frame.right(),
                       height - frame.top() - frame.bottom());
  FPositioned = true;
}

TWindowState TForm::WindowState() const {
  if (FWindow->isMaximized()) return wsMaximized;
  if (FWindow->isMinimized()) return wsMinimized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  const Qt::WindowStates states = state == wsMaximized   ? Qt::WindowMaximized
                                  : state == wsMinimized ? Qt::WindowMinimized
                                                         : Qt::WindowNoState;
  FWindow->setWindowState(states);
}

bool TForm::Visible() const { return FWindow->isVisible(); }

void TForm::ApplyPosition() {
  if (FPositioned) return;
  FPositioned = true;
  if (FPosition == poDesigned) return;
  QRect area = FWindow->screen()->availableGeometry();
  TForm* over = FPosition == poScreenCenter ? nullptr
                : FPosition == poOwnerFormCenter ? OwningForm(Owner())
                                                 : (Application() != nullptr ? Application()->MainForm() : nullptr);
  if (over != nullptr && over != this && over->Visible()) area = over->Window()->frameGeometry();
  SetBounds(area.center().x() - Width() / 2, area.center().y() - Height() / 2, Width(), Height());
}

// A window never opens smaller than its laid-out contents need, whatever
// size it was designed or stored at: a longer caption in another language or
// a larger font grows the window instead of clipping its controls.
void TForm::FitToContents() {
  QSize least = FLeastSize.expandedTo(FWindow->minimumSizeHint());
  // Wrapped texts: the height they need at the width the window will have.
  if (FWindow->hasHeightForWidth())
    least.setHeight(std::max(least.height(), FWindow->heightForWidth(std::max(FWindow->width(), least.width()))));
  if (least == FWindow->minimumSize() && FWindow->size().expandedTo(least) == FWindow->size()) return;
  FWindow->setMinimumSize(least);
  FWindow->resize(FWindow->size().expandedTo(least));
}

void TForm::Show() {
  FitToContents();
  ApplyPosition();
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
  if (OnShow) Guarded([&] { OnShow(this); });
}

void TForm::Hide() { FWindow->hide(); }

TModalResult TForm::ShowModal() {
  TForm* previous = Application() != nullptr ? Application()->ActiveForm() : nullptr;
  FitToContents();
  ApplyPosition();
  FModalResult = mrNone;
  FInModal = true;
  FWindow->setWindowModality(Qt::ApplicationModal);
  if (OnShow) Guarded([&] { OnShow(this); });
  FWindow->exec();
  FInModal = false;
  FWindow->setWindowModality(Qt::NonModal);
  const TModalResult result = FModalResult;
  if (previous != nullptr && previous != this && Application()->IsFormAlive(previous)) previous->Reactivate();
  if (FFreeAfterModal) {
    FFreeAfterModal = false;
    Application()->ReleaseForm(this);
  }
  return result;
}

void TForm::SetModalResult(TModalResult result) {
  FModalResult = result;
  if (FInModal && result != mrNone) FWindow->close();
}

void TForm::Close() {
  if (FInModal) {
    SetModalResult(mrCancel);
  } else {
    FWindow->close();
  }
}

void TForm::PostClose() {
  QPointer<QWidget> window(FWindow);
  QMetaObject::invokeMethod(
      FWindow,
      [window] {
        if (window) window->close();
      },
      Qt::QueuedConnection);
}

void TForm::SetMenu(TMainMenu* menu) {
  auto* layout = static_cast<QVBoxLayout*>(FWindow->layout());
  if (FMenu != nullptr) {
    layout->setMenuBar(nullptr);
    FMenu->MenuBar()->hide();
    FMenu->MenuBar()->setParent(nullptr);
    FMenu->AttachedTo(nullptr);
  }
  FMenu = menu;
  if (FMenu != nullptr) {
    if (FMenu->AttachedForm() != nullptr) FMenu->AttachedForm()->SetMenu(nullptr);
    FMenu->MenuBar()->setParent(FWindow);
    layout->setMenuBar(FMenu->MenuBar());
    FMenu->MenuBar()->show();
    FMenu->AttachedTo(this);
  }
}

void TForm::DoCreate() {
  if (OnCreate) Guarded([&] { OnCreate(this); });
}

void TForm::Reactivate() {
  if (FWindow->isActiveWindow()) {
    WindowActivated();
  } else {
    FWindow->activateWindow();
  }
}

void TForm::WindowActivated() {
  if (Application() != nullptr) Application()->FormActivated(this);
  if (OnActivate) Guarded([&] { OnActivate(this); });
}

void TForm::WindowCloseRequested(QCloseEvent* event) {
  bool canClose = true;
  if (OnCloseQuery) Guarded([&] { OnCloseQuery(this, canClose); });
  TCloseAction action = FInModal ? caHide : caFree;
  if (canClose && OnClose) Guarded([&] { OnClose(this, action); });
  if (!canClose || action == caNone) {
    event->ignore();
    FModalResult = mrNone;
    return;
  }
  if (action == caMinimize) {
    event->ignore();
    FWindow->showMinimized();
    return;
  }
  event->accept();
  const bool isMain = Application() != nullptr && Application()->MainForm() == this;
  if (FInModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
    FFreeAfterModal = action == caFree;
    FWindow->EndModal(FModalResult);
  } else if (action == caFree && !isMain) {
    Application()->ReleaseForm(this);
  }
  if (isMain && !FInModal) Application()->Terminate();
}

void TForm::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation != rtl::opRemove) return;
  // The menu detaches itself while it still can; here it is only forgotten.
  if (component == FMenu) FMenu = nullptr;
  // A removed action or action list may have carried a key.
  if (FShortcuts) FShortcuts->Refresh();
}

}  // namespace ui
