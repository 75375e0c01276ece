// TControl: a control as a component that owns its Qt widget. Controls sit
// on a parent (a form's client area or a container control) at their bounds
// or aligned to an edge of it (docked by the parent's TDockLayout). A control can carry a bound label (the
// caption attached to a skinned control) and be bound to an action, whose
// caption, hint, state and image it then mirrors and whose handler its click
// runs. Every event handler runs guarded (TApplication).
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "rtl/component/component.h"
#include "ui/actions/action.h"
#include "ui/controls/dock_layout.h"



namespace ui {

class TForm;
class TPopupMenu;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Key down and up: a handler that sets `key` to 0 swallows the key.
using TKeyEvent = std::function<void(rtl::TPersistent* sender, int& key, Qt::KeyboardModifiers shift)>;

class TControl : public rtl::TComponent, public TActionClient {
public:
  // Takes the widget over; it is freed with the control.
  TControl(rtl::TComponent* owner, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return FWidget; }
  // Where controls placed on this one go.
  virtual QWidget* ClientWidget() const { return FWidget; }
  void SetParent(TControl* parent);
  void SetParent(TForm* form);

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  bool Enabled() const { return FWidget->isEnabled(); }
  void SetEnabled(bool enabled) { FWidget->setEnabled(enabled); }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(std::u16string hint);
  // Caption and Text are one property: a label's or button's caption, an
  // edit's content.
  virtual std::u16string Caption() const;
  virtual void SetCaption(const std::u16string& caption);
  std::u16string Text() const { return Caption(); }
  void SetText(const std::u16string& text) { SetCaption(text); }
  // The font of the family at `scale` times the application font's size,
  // following it when it changes.
  void SetFontScale(std::u16string_view family, double scale);

  int Left() const { return FWidget->x(); }
  int Top() const { return FWidget->y(); }
  int Width() const { return FWidget->width(); }
  int Height() const { return FWidget->height(); }
  void SetBounds(int left, int top, int width, int height);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);

  void SetFocus();
  bool Focused() const { return FWidget->hasFocus(); }

  // The bound label: absent until first asked for or activated.
  bool BoundLabelActive() const { return FBoundLabel != nullptr && FBoundLabelActive; }
  void SetBoundLabelActive(bool active);
  std::u16string BoundLabelCaption() const;
  void SetBoundLabelCaption(const std::u16string& caption);
  // The bound label's widget, made active, for a layout to place.
  QLabel* BoundLabel();

  // The menu a right click on the control opens (not owned; nullptr for none).
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);

  TAction* Action() const { return FActionLink.Action(); }
  void SetAction(TAction* action) { FActionLink.Set(action); }
  bool BoundToAction() const { return Action() != nullptr; }

  rtl::TNotifyEvent OnClick;
  rtl::TNotifyEvent OnDblClick;
  rtl::TNotifyEvent OnEnter;
  rtl::TNotifyEvent OnExit;
  rtl::TNotifyEvent OnMouseEnter;
  rtl::TNotifyEvent OnMouseLeave;

  void ActionChanged(const TAction& action) override;
  void ActionFreed() override { FActionLink.Forget(); }

  // Called by the control's event watcher only.
  void WidgetEvent(int type);

protected:
  // The click of a bound control runs its action, else OnClick.
  void Click();
  virtual void SetCheckedFromAction(bool /*checked*/) {}
  virtual void SetIconFromAction(const QIcon& /*icon*/) {}
  // The widget has its new size.
  virtual void WidgetResized() {}
  // Runs a handler of this control guarded.
  void Fire(const rtl::TNotifyEvent& handler);

private:
  void PlaceBoundLabel();

  QPointer<QWidget> FWidget;
  QPointer<QObject> FWatcher;  // child of the widget
  QPointer<QLabel> FBoundLabel;  // beside the control on its parent
  bool FBoundLabelActive = false;
  std::u16string FHint;
  bool FVisible = true;
  TAlign FAlign = alNone;
  TPopupMenu* FPopupMenu = nullptr;
  QPointer<QObject> FPopupWatch;  // the menu's own widget: gone with the menu
  TActionLink FActionLink{*this};
};

}  // namespace ui
