// The main window's notes pane.
#include "app/data/data_module.h"
#include "app/main/main_window.h"
#include "app/options/notes_store.h"
#include "ui/actions/action.h"
#include "ui/controls/edits.h"
#include "ui/controls/containers.h"

namespace app {
namespace {

// The list moves whose keys (Backspace, Space, Left, Right) the memo needs
// while it is shown.
constexpr std::u16string_view kKeysForTheMemo[] = {u"actPrior2", u"actNext2", u"actNext3", u"actPrior3"};

}  // namespace

void TfMainWQT::actNotizExecute(rtl::TPersistent*) {
  const bool show = !spnNotiz->Visible();
  spnNotiz->SetVisible(show);
  for (std::u16string_view name : kKeysForTheMemo) ActionByName(name)->SetEnabled(!show);
  if (show) {
    std::u16string text = smemNotiz->Caption();
    ReadNotiz(*dm_WQT->qryNT, text, rcOpt.sLangFile);
    smemNotiz->SetCaption(text);
    smemNotiz->SetFocus();
  } else {
    SaveNotiz();
  }
}

void TfMainWQT::SaveNotiz() { app::SaveNotiz(*dm_WQT->qryNT, smemNotiz->Caption(), rcOpt.sLangFile); }

void TfMainWQT::actNotizClearExecute(rtl::TPersistent*) { smemNotiz->SetCaption(u""); }
void TfMainWQT::actNotizCopyExecute(rtl::TPersistent*) { smemNotiz->CopyToClipboard(); }
void TfMainWQT::actNotizPasteExecute(rtl::TPersistent*) { smemNotiz->PasteFromClipboard(); }

}  // namespace app
