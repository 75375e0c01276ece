// TListsHost: what the main window's lists part asks of the window that
// owns it. The main window implements it; the lists part receives it with
// the controls it works on, instead of reaching into the window.
//
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

namespace ui {
class TAction;
class TMenuItem;
}  // namespace ui

namespace app {

struct TrcOptions;

class TListsHost {
public:
  virtual ~TListsHost() = default;

  // The window's action or menu item of that name; both exist for every
  // name asked.
  virtual ui::TAction& NamedAction(std::u16string_view name) const = 0;
  virtual ui::TMenuItem& NamedMenuItem(std::u16string_view name) const = 0;
  // The text of a message of the language file in use.
  virtual std::u16string LangText(const std::u16string& id) const = 0;
  // True until the first activation has brought the window into its
  // working state.
  virtual bool Starting() const = 0;
  // The options in force (the grid-layout file).
  virtual const TrcOptions& Options() const = 0;
  // A list took the focus: the print command prints it, not the tree.
  virtual void ListFocused() = 0;
};

}  // namespace app
