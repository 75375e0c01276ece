// Keys for actions. Each form registers every key sequence its actions carry
// with Qt once (one window shortcut per sequence); when it fires, the first
// action in list order that carries the key receives it (action lists in
// creation order, each in its own order, then actions outside any list), and
// later ones never fire.
//
// Which keys a focused control keeps: a key a focused text-entry control
// edits or moves with stays with that control: characters and Space; Left,
// Right, Home, End, Backspace and Delete, alone or with Ctrl (Backspace and
// Delete not with Ctrl+Shift, which a field does not use); in a
// multi-line control also Up, Down, Page Up and Page Down, alone or with
// Ctrl, and Return; in a spin control Up, Down, Page Up and Page Down
// alone. Shift (selecting) changes nothing. Every other key goes to the
// form's actions first, so Ctrl+C reaches a Copy action even while an edit
// has the focus, and Space on a list runs the action carrying Space.
#pragma once

#include <QKeyCombination>
#include <map>

#include "ui/base/shortcut.h"

class QShortcut;
class QWidget;

namespace ui {

class TAction;
class TForm;

class TFormShortcuts {
public:
  explicit TFormShortcuts(TForm& form);
  ~TFormShortcuts();
  TFormShortcuts(const TFormShortcuts&) = delete;
  TFormShortcuts& operator=(const TFormShortcuts&) = delete;

  // Re-reads the keys of the form's actions after any change of them.
  void Refresh();
  // The action a key goes to, nullptr for none.
  TAction* ActionFor(TShortCut key) const;
  int RegisteredCount() const { return int(FShortcuts.size()); }

private:
  TForm& FForm;
  std::map<TShortCut, TAction*> FTargets;
  std::map<TShortCut, QShortcut*> FShortcuts;  // owned by the form's window
};

// True when the focused widget edits with that key itself.
bool TextEntryKeepsKey(const QWidget* focus, QKeyCombination key, bool producesText);

// Installs the application-wide rule above (once, by TApplication).
void InstallKeyDispatch();

}  // namespace ui
