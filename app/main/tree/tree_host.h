// TTreeHost: what the main window's category-tree part asks of the window
// that owns it. The main window implements it; the tree part receives it
// with the controls it works on, instead of reaching into the window.
//
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

namespace ui {
class TAction;
}  // namespace ui

namespace app {

struct TrcOptions;

class TTreeHost {
public:
  virtual ~TTreeHost() = default;

  // The window's action of that name; it exists for every name asked.
  virtual ui::TAction& NamedAction(std::u16string_view name) const = 0;
  // The text of a message of the language file in use.
  virtual std::u16string LangText(const std::u16string& id) const = 0;
  // True until the first activation has brought the window into its
  // working state.
  virtual bool Starting() const = 0;
  // The options in force: the full-text state is read from them.
  virtual const TrcOptions& Options() const = 0;
  // Records whether the full-text search window holds the results row and
  // whether the hint about that row was shown at the last refusal.
  virtual void SetFullTextState(bool held, bool hintShown) = 0;
  // A tree row was chosen: the entry list is filtered on `filterKey` (a
  // category key, empty for the entries without category, or one of the
  // list statements' filter words) and run, except for the full-text
  // results, which the full-text search lists itself.
  virtual void CategoryChosen(const std::u16string& filterKey) = 0;
  // The list on the visible page runs again (a renamed category shows its
  // new name in the entry list's own column).
  virtual void RefreshActivePage() = 0;
};

}  // namespace app
