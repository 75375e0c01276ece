// Building the program's forms in code: a control made with the form as its
// owner, named, and put on its parent control or on the form itself.
#pragma once

#include <string>
#include <string_view>

#include "ui/actions/action.h"
#include "ui/base/shortcut.h"
#include "ui/controls/control.h"
#include "ui/forms/form.h"

namespace app {

template <typename T>
T* Place(ui::TForm& form, ui::TControl* parent, std::u16string_view name) {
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
T* PlaceAt(ui::TForm& form, ui::TControl* parent, std::u16string_view name, int left, int top, int width,
           int height) {
  T* control = Place<T>(form, parent, name);
  control->SetBounds(left, top, width, height);
  return control;
}

// An action of the form, in `list`, running `handler`.
inline ui::TAction* PlaceAction(ui::TForm& form, ui::TActionList& list, std::u16string_view name,
                                std::u16string caption, std::u16string_view shortCut, rtl::TNotifyEvent handler) {
  auto* action = rtl::TComponent::Create<ui::TAction>(&form);
  action->SetName(name);
  action->SetCaption(std::move(caption));
  action->SetShortCut(ui::TextToShortCut(shortCut));
  action->SetActionList(&list);
  action->OnExecute = std::move(handler);
  return action;
}

}  // namespace app
