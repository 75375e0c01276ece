// Building forms in code: a control made with the form as its owner, named,
// and put on its parent control or on the form itself; an action of the form
// in one of its action lists.
#pragma once

#include <string>
#include <string_view>

#include "ui/actions/action.h"
#include "ui/base/shortcut.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"

namespace ui {

template <typename T>
T* Place(TForm& form, TControl* parent, std::u16string_view name) {
  T* control = rtl::TComponent::Create<T>(&form);
  control->SetName(name);
  if (parent != nullptr) {
    control->SetParent(parent);
  } else {
    control->SetParent(&form);
  }
  return control;
}

// The same, with its bounds on the parent.
template <typename T>
T* PlaceAt(TForm& form, TControl* parent, std::u16string_view name, int left, int top, int width, int height) {
  T* control = Place<T>(form, parent, name);
  control->SetBounds(left, top, width, height);
  return control;
}

// An action of the form, in `list`, running `handler`.
inline TAction* PlaceAction(TForm& form, TActionList& list, std::u16string_view name, std::u16string caption,
                            std::u16string_view shortCut, rtl::TNotifyEvent handler) {
  auto* action = rtl::TComponent::Create<TAction>(&form);
  action->SetName(name);
  action->SetCaption(std::move(caption));
  action->SetShortCut(TextToShortCut(shortCut));
  action->SetActionList(&list);
  action->OnExecute = std::move(handler);
  return action;
}

}  // namespace ui
