// TOptionsHost: what the main window's options part asks of the window that
// owns it. The main window implements it; the options part receives it with
// the controls whose state the options row keeps.
//
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

namespace ui {
class TAction;
class TForm;
}  // namespace ui

namespace app {

struct TrcOptions;

class TOptionsHost {
public:
  virtual ~TOptionsHost() = default;

  // The window the options place, translate by component name and measure
  // when they are written back.
  virtual ui::TForm& OptionsForm() = 0;
  // The options in force, and the same for a change: the part reads them
  // in at the first activation and the options dialog edits them.
  virtual const TrcOptions& Options() const = 0;
  virtual TrcOptions& ChangeOptions() = 0;
  virtual ui::TAction& NamedAction(std::u16string_view name) const = 0;
  virtual std::u16string LangText(const std::u16string& id) const = 0;
  // The product title where the look shows it: title bar or caption.
  virtual void SetWindowTitle() = 0;
  // After a change of language: the texts the window's parts set
  // themselves (tree rows, list status texts, the command captions the
  // program gives) again from the language file in use.
  virtual void RetranslateOwnTexts() = 0;
};

}  // namespace app
