// The texts the main window sets itself: the product title, and after a
// change of language those of its tree, lists and commands that no section
// of the language file reaches.
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/options/product_title.h"
#include "ui/actions/action.h"
#include "ui/controls/title_bar.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {

void TfMainWQT::SetWindowTitle() {
  const std::u16string title = ProductTitleFor(FOptions.sLang);
  if (sSkinManager1->Active()) {
    sTitleBar1->Items(6).SetCaption(title);
  } else {
    SetCaption(title);
  }
}

void TfMainWQT::RetranslateOwnTexts() {
  ui::TAction& showCat = NamedAction(u"actShowCatButtons");
  showCat.SetCaption(LangText(u"MsgCatButtonShow"));
  // The menu items take the action's new caption when bound to it anew.
  for (const char16_t* name : {u"miShowHideCat1", u"miShowHideCat2"}) {
    ui::TMenuItem& item = NamedMenuItem(name);
    item.SetAction(nullptr);
    item.SetAction(&showCat);
  }
  FTreePart->RetranslateFixedRows();
  FListsPart->RetranslateStatus();
}

}  // namespace app
