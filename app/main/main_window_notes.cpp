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

namespace app {
namespace {

// The list moves whose keys (Backspace, Space, Left, Right) the memo needs
// while it is shown.
constexpr std::u16string_view kKeysForTheMemo[] = {u"actPrior2", u"actNext2", u"actNext3", u"actPrior3"};

}  // namespace

// Hidden until F2: the title, the memo, and below it the buttons of the
// memo's commands.
void TfMainWQT::CreateNotesPane() {
  const auto place = [this]<typename T>(T* control, ui::TControl* parent, std::u16string_view name, ui::TAlign align,
                                        int size) {
    control->SetName(name);
    if (parent != nullptr) {
      control->SetParent(parent);
    } else {
      control->SetParent(this);
    }
    control->SetBounds(0, 0, size, size);
    control->SetAlign(align);
    return control;
  };
  spnNotiz = place(Create<ui::TsPanel>(this), nullptr, u"spnNotiz", ui::alRight, 344);
  spnNotiz->SetVisible(false);
  auto* title = place(Create<ui::TsLabel>(this), spnNotiz, u"slblNotizTop", ui::alTop, 28);
  title->SetAlignment(ui::taCenter);
  title->SetCaption(u"_Merkzettel");
  auto* bar = place(Create<ui::TsPanel>(this), spnNotiz, u"spnNotizBottom", ui::alBottom, 38);
  int left = 4;
  for (auto [name, action] : {std::pair{u"sspdbtnNotizClear", u"actNotizClear"},
                              {u"sspdbtnNotizCopy", u"actNotizCopy"}, {u"sspdbtnNotizPaste", u"actNotizPaste"}}) {
    auto* button = place(Create<ui::TsSpeedButton>(this), bar, name, ui::alNone, 30);
    button->SetBounds(left, 4, 30, 30);
    button->SetAction(ActionByName(action));
    button->SetCaption(u"");
    left += 34;
  }
  smemNotiz = place(Create<ui::TsMemo>(this), spnNotiz, u"smemNotiz", ui::alClient, 0);
}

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
