// The main window's full-text search command, and the main window as the
// search window's host.
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/search/search_window.h"
#include "rtl/collections/string_list.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/controls/control.h"

namespace app {
namespace {

// The commands that would leave the results row while a search window is
// open: the second and third navigation pairs, the grid-layout actions and
// the grid-layout label.
constexpr const char16_t* kHeldActions[] = {u"actPrior2", u"actNext2", u"actNext3", u"actPrior3",
                                            u"actGrid6DeleteSettings", u"actGrid6WriteSettings"};
constexpr std::u16string_view kHeldLabel = u"slblDGWQ";

}  // namespace

void TfMainWQT::actFTSExecute(rtl::TPersistent*) {
  // One search window at a time: it holds the tree and the commands.
  if (fFTS != nullptr) {
    BringToFront(*fFTS);
    return;
  }
  ui::Application()->CreateForm<TfFTS>(static_cast<TSearchHost&>(*this))->Show();
}

void TfMainWQT::HoldForSearch(bool hold) {
  SetFullTextState(hold, false);
  if (!hold) FListsPart->ClearEntryFilterText();
  FTreePart->HoldForSearch(hold);
  for (const char16_t* name : kHeldActions) ActionByName(name)->SetEnabled(!hold);
  if (auto* label = dynamic_cast<ui::TControl*>(FindComponent(kHeldLabel))) label->SetEnabled(!hold);
}

void TfMainWQT::ShowSearchResults(const rtl::TStringList& lines, const std::u16string& docJoin) {
  FListsPart->SearchKL(&lines, docJoin);
}

}  // namespace app
