// TMainWindowOptions: the main window's options: read from the program ini
// and the user's row at the first activation (the schema brought to the
// current release on the way, the window placed and translated), written
// back whenever one of them changes (options dialog, style or skin chosen,
// a document folder picked) and at closing; the options dialog, whose
// language change reaches back into the window, and the update check.
//
// Made by the main window with its style part, after both; the controls it
// receives are owned by the window and outlive it. Failures are shown and
// the window goes on with what was read. User-interface thread only.
#pragma once

#include <vector>

#include "app/main/options/options_host.h"
#include "app/main/published_handler.h"

namespace ui {
class TsSkinManager;
class TsStatusBar;
}  // namespace ui

namespace app {

class TMainWindowStyle;

// What the options row keeps besides the options record.
struct TOptionsControls {
  ui::TsSkinManager& SkinManager;
  ui::TsStatusBar& StatusBar;
  TMainWindowStyle& Style;
};

class TMainWindowOptions {
public:
  TMainWindowOptions(TOptionsHost& host, TOptionsControls controls);
  ~TMainWindowOptions();
  TMainWindowOptions(const TMainWindowOptions&) = delete;
  TMainWindowOptions& operator=(const TMainWindowOptions&) = delete;

  static const std::vector<TPublishedHandler<TMainWindowOptions>>& PublishedHandlers();

  // The options from the program ini and the user's row (made from the
  // template for a new user), the schema brought to the current release,
  // the window placed and translated. From then on each change of an
  // option writes the row back.
  void Read();
  // Writes the user's row back; a failure is shown.
  void Save();
  // Translates the window into the language now in the options and sets
  // again the texts the translation does not reach.
  void ApplyLanguage();

  // The options dialog and the update checker, each shown modally.
  void actOptionsExecute(rtl::TPersistent* sender);
  void actCheckForUpdatesExecute(rtl::TPersistent* sender);

private:
  // Brings the schema to the current release (its dialog shows how).
  void UpgradeSchema();
  // The texts of the window that no section of the language file names.
  void TranslateUnsectionedTexts();

  TOptionsHost& FHost;
  TOptionsControls FControls;
};

}  // namespace app
