// The main window's full-text search command.
#include "app/main/main_window.h"
#include "app/search/search_window.h"
#include "ui/application/application.h"

namespace app {

void TfMainWQT::actFTSExecute(rtl::TPersistent*) {
  // One search window at a time: it holds the tree and the commands.
  if (fFTS != nullptr) {
    BringToFront(*fFTS);
    return;
  }
  SetHeldCommandsEnabled(*this, false);
  ui::Application()->CreateForm<TfFTS>()->Show();
}

}  // namespace app
