// The main window's notes pane.
#include <utility>

#include "app/data/data_module.h"
#include "app/main/main_window.h"
#include "app/options/notes_store.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/forms/place.h"

namespace app {
namespace {

// The list moves whose keys (Backspace, Space, Left, Right) the memo needs
// while it is shown.
constexpr std::u16string_view kKeysForTheMemo[] = {u"actPrior2", u"actNext2", u"actNext3", u"actPrior3"};

}  // namespace

// Hidden until F2: the title, the memo, and below it the buttons of the
// memo's commands.
void TfMainWQT::CreateNotesPane() {
  spnNotiz = ui::Place<ui::TsPanel>(*this, nullptr, u"spnNotiz");
  spnNotiz->SetBounds(0, 0, 344, 344);
  spnNotiz->SetAlign(ui::alRight);
  spnNotiz->SetVisible(false);
  auto* title = ui::Place<ui::TsLabel>(*this, spnNotiz, u"slblNotizTop");
  title->SetBounds(0, 0, 28, 28);
  title->SetAlign(ui::alTop);
  title->SetAlignment(ui::taCenter);
  title->SetCaption(u"_Merkzettel");
  auto* bar = ui::Place<ui::TsPanel>(*this, spnNotiz, u"spnNotizBottom");
  bar->SetBounds(0, 0, 38, 38);
  bar->SetAlign(ui::alBottom);
  int left = 4;
  for (auto [name, action] : {std::pair{u"sspdbtnNotizClear", u"actNotizClear"},
                              {u"sspdbtnNotizCopy", u"actNotizCopy"}, {u"sspdbtnNotizPaste", u"actNotizPaste"}}) {
    auto* button = ui::Place<ui::TsSpeedButton>(*this, bar, name);
    button->SetBounds(left, 4, 30, 30);
    button->SetAction(ActionByName(action));
    button->SetCaption(u"");
    left += 34;
  }
  smemNotiz = ui::Place<ui::TsMemo>(*this, spnNotiz, u"smemNotiz");
  smemNotiz->SetAlign(ui::alClient);
}

void TfMainWQT::actNotizExecute(rtl::TPersistent*) {
  const bool show = !spnNotiz->Visible();
  spnNotiz->SetVisible(show);
  for (std::u16string_view name : kKeysForTheMemo) ActionByName(name)->SetEnabled(!show);
  if (show) {
    std::u16string text = smemNotiz->Caption();
    ReadNotiz(*dm_WQT->qryNT, text, FOptions.sLangFile);
    smemNotiz->SetCaption(text);
    smemNotiz->SetFocus();
  } else {
    SaveNotiz();
  }
}

void TfMainWQT::SaveNotiz() { app::SaveNotiz(*dm_WQT->qryNT, smemNotiz->Caption(), FOptions.sLangFile); }

void TfMainWQT::actNotizClearExecute(rtl::TPersistent*) { smemNotiz->SetCaption(u""); }
void TfMainWQT::actNotizCopyExecute(rtl::TPersistent*) { smemNotiz->CopyToClipboard(); }
void TfMainWQT::actNotizPasteExecute(rtl::TPersistent*) { smemNotiz->PasteFromClipboard(); }

}  // namespace app
