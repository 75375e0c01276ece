// TrcOptions: the program's settings, paths and session state, held by the
// main window: read through its Options(), changed through ChangeOptions()
// and the full-text state's setter. The main window's creation fills the
// paths; the options themselves come from the program ini, the user's
// options row and the language file when the window first activates.
// Whoever changes a stored option calls Changed(), which stores the options
// at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/collections/string_list.h"

namespace app {

struct TrcOptions {
  // The full-text search window is open; the hint about the search-results
  // row has been shown (1) or not (0).
  bool bVTS = false;
  int iVTSMsg = 0;
  // The program ini lists a language; support mail through the desktop's
  // mail program (true) or the simple route.
  bool bLang = false;
  bool bOLM = false;
  // The schema release the program works with.
  int iDBVersion = 0;
  // The window at start: 0 maximised, 1 normal, 2 as at the last close.
  int iStart = 0;
  // The eBook file; the folder last used in the document file dialog.
  std::u16string sEBK1;
  std::u16string sOpenDialogPath;
  // The language code ("DE", "EN") and the user whose options row is used.
  std::u16string sLang;
  std::u16string sUsername;
  // The language file in use; empty until the options are read.
  std::u16string sLangFile;
  // The program folder and the folders below it, each with its final "/".
  std::u16string sPath;
  std::u16string sPathDB;
  std::u16string sPathDoc;
  std::u16string sPathGrid;  // the grid-layout file
  std::u16string sPathLang;
  // The available languages ("code=name"), owned by the main window.
  std::unique_ptr<rtl::TStringList> slLang;

  // Stores the options where they are kept, so that a change survives the
  // program's end however it comes. Set by the main window once it has
  // read them; nothing is stored before.
  std::function<void()> OnChanged;
  void Changed() const {
    if (OnChanged) OnChanged();
  }
};

}  // namespace app
