// TSearchHost: what the full-text search window asks of the window that
// opens it, and nothing more. The main window implements it; the search
// window receives it when it is made, instead of reaching into the main
// window's controls.
//
// While a search window is open it holds the host: the host's category tree
// stands, disabled, on its search-results row and the host's commands that
// would move away from it are disabled. Search results are shown in the
// host's entry list.
//
// User-interface thread only.
#pragma once

#include <QColor>
#include <string>

namespace rtl {
class TStringList;
}
namespace ui {
class TForm;
}

namespace app {

struct TrcOptions;

class TSearchHost {
public:
  virtual ~TSearchHost() = default;

  // The host's window: raised after a search, and checked to be alive
  // before the search window gives it back.
  virtual ui::TForm& HostForm() = 0;
  // The options in force (language, language file, folders): the one
  // reading of the options every part of the main window asks for.
  virtual const TrcOptions& Options() const = 0;
  // The text of a message of the language file in use.
  virtual std::u16string LangText(const std::u16string& id) const = 0;
  // Takes hold (the tree on its search-results row, disabled, the commands
  // that leave it disabled) or gives back (tree and commands enabled, the
  // list's filter text cleared, the tree on the entries without category).
  virtual void HoldForSearch(bool hold) = 0;
  // Lists the entries the full-text condition lines and documents join
  // find. A statement the engine rejects is raised.
  virtual void ShowSearchResults(const rtl::TStringList& lines, const std::u16string& docJoin) = 0;
  // The colour of a grid cell under the host's skin.
  virtual void GridCellColor(QColor& color, bool selected) const = 0;
};

}  // namespace app
