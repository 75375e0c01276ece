// TForm: a top-level window as a component. The form owns its window (a
// dialog-capable top-level widget with an optional menu bar above the client
// area where its controls go) and, as a component, the controls, actions and
// menus made with it as owner, freed before the window.
//
// Life: OnCreate once after construction (TApplication::CreateForm);
// OnActivate on every activation, also when a modal child or a box closes;
// closing asks OnCloseQuery, then OnClose with the default action caHide for a
// modal run and caFree for a modeless window (which then frees itself once
// control returns to the event loop). Closing the main form ends the program.
// Escape does not close a form by itself; an action may carry it.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "rtl/component/component.h"
#include "ui/dialogs/dialog_service.h"

class QCloseEvent;
class QMargins;
class QWidget;

namespace ui {

class TFormShortcuts;
class TFormWindow;
class TMainMenu;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseQueryEvent = std::function<void(rtl::TPersistent* sender, bool& canClose)>;
using TCloseEvent = std::function<void(rtl::TPersistent* sender, TCloseAction& action)>;

class TForm : public rtl::TComponent {
public:
  explicit TForm(rtl::TComponent* owner);
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  QWidget* Window() const;
  // The area below the menu bar that holds the controls.
  QWidget* ClientWidget() const { return FClient; }

  // The caption and the skinned "added title" are one text here.
  std::u16string Caption() const;
  void SetCaption(const std::u16string& caption);
  std::u16string AddedTitle() const { return Caption(); }
  void SetAddedTitle(const std::u16string& title) { SetCaption(title); }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(std::u16string hint) { FHint = std::move(hint); }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool show) { FShowHint = show; }
  void SetFont(std::u16string_view family, double pointSize);
  // The font of the family at `scale` times the application font's size,
  // following it when it changes.
  void SetFontScale(std::u16string_view family, double scale);

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  // The smallest outer size the user can give the window.
  void SetMinSize(int width, int height);
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;

  // Outer bounds, frame included (the maximised bounds while maximised).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);

  bool Visible() const;
  void Show();
  void Hide();
  TModalResult ShowModal();
  bool Modal() const { return FInModal; }
  TModalResult ModalResult() const { return FModalResult; }
  // During a modal run a result other than mrNone closes the form.
  void SetModalResult(TModalResult result);
  void Close();
  // Closes the form once control returns to the event loop.
  void PostClose();

  TMainMenu* Menu() const { return FMenu; }
  // Attaches a main menu (nullptr detaches the current one).
  void SetMenu(TMainMenu* menu);

  TFormShortcuts& Shortcuts() { return *FShortcuts; }

  rtl::TNotifyEvent OnCreate;
  rtl::TNotifyEvent OnActivate;
  rtl::TNotifyEvent OnShow;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  // Runs OnCreate; TApplication::CreateForm calls it.
  void DoCreate();
  // Gives the keyboard back to the form after a modal child or a box; the
  // form hears OnActivate as after any activation.
  void Reactivate();

  // Called by the window only.
  void WindowActivated();
  void WindowCloseRequested(QCloseEvent* event);
  // Grows the window to what its laid-out contents need.
  void FitToContents();

protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
  void ApplyPosition();
  QMargins Frame() const;

  TFormWindow* FWindow;  // owned
  QWidget* FClient;      // owned by the window
  QSize FLeastSize;      // the smallest size the form was designed for
  std::unique_ptr<TFormShortcuts> FShortcuts;
  TMainMenu* FMenu = nullptr;
  std::u16string FHint;
  bool FShowHint = false;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  bool FPositioned = false;
  bool FInModal = false;
  bool FFreeAfterModal = false;
  TModalResult FModalResult = mrNone;
};

// The form that owns a component, directly or further up; nullptr for none.
TForm* OwningForm(rtl::TComponent* component);

}  // namespace ui
