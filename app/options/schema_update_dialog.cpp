#include "app/options/schema_update_dialog.h"

#include <QWidget>

#include <utility>
#include <vector>

#include "app/options/product_title.h"
#include "app/options/schema_upgrade.h"
#include "app/support/language/form_translation.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/file/file_system.h"
#include "rtl/text/number_text.h"
#include "ui/application/application.h"
#include "ui/controls/gauge.h"
#include "ui/controls/labels.h"
#include "ui/controls/timer.h"

namespace app {

TfUpdateWQT* fUpdateWQT = nullptr;

namespace {

// The table a release changes, shown while it runs; empty for a release the
// program does not know.
std::u16string_view ReleaseTable(int release) {
  switch (release) {
    case 200: return u"Options";
    case 202: return u"Notiz";
    default: return {};
  }
}

}  // namespace

TfUpdateWQT::TfUpdateWQT(rtl::TComponent* owner, TSchemaUpgrade& upgrade, std::u16string langFile,
                         std::u16string lang)
    : TfUpdate(owner), FUpgrade(upgrade), FLangFile(std::move(langFile)), FLang(std::move(lang)) {
  SetName(u"fUpdateWQT");
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnClose = [this](rtl::TPersistent* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  fUpdateWQT = this;
}

TfUpdateWQT::~TfUpdateWQT() {
  if (fUpdateWQT == this) fUpdateWQT = nullptr;
}

void TfUpdateWQT::FormCreate(rtl::TPersistent* sender) {
  TfUpdate::FormCreate(sender);
  if (rtl::FileExists(FLangFile)) support::TranslateForm(this, FLangFile, false);
  SetCaption(ProductTitleFor(FLang));
  slblTitleMFWQT->SetCaption(support::GetLangMessage(u"MsgAppUpd", FLangFile, false));
  slRel = std::make_unique<rtl::TStringList>();
}

void TfUpdateWQT::FormClose(rtl::TPersistent*, ui::TCloseAction&) { slRel.reset(); }

void TfUpdateWQT::DoUpdate() {
  TfUpdate::DoUpdate();
  ui::TApplication& application = *ui::Application();
  const ui::TCursor saved = application.ScreenCursor();
  application.SetScreenCursor(ui::crHourGlass);
  rtl::Finally(
      [&] {
        slblTablename->SetCaption(u"");
        if (slRel == nullptr || slRel->Count() == 0) {
          support::MsgErrorFunc(u"TfUpdateWQT._DoUpdate", support::GetLangMessage(u"MsgAppUpdCount", FLangFile, false),
                                0);
          return;
        }
        sggAll->SetRange(0, slRel->Count());
        sggAll->SetProgress(0);
        for (int i = 0; i < slRel->Count(); ++i) _DoRelease(rtl::StrToIntDef(slRel->Strings(i), 0));
      },
      [&] {
        // However the work ended, the dialog closes by itself.
        application.SetScreenCursor(saved);
        iStep = 2;
        Timer1->SetInterval(2000);
        Timer1->SetEnabled(true);
      });
}

void TfUpdateWQT::_DoRelease(int release) {
  const std::u16string_view table = ReleaseTable(release);
  if (table.empty()) return;
  slblCount->SetCaption(u"/ 1");
  sggTable->SetRange(0, 1);
  sggTable->SetProgress(0);
  slblTablename->SetCaption(std::u16string(table));
  // The work runs inside a timer event: paint the label before it starts.
  slblTablename->Widget()->repaint();
  FUpgrade.RunRelease(release);
  slblLoop->SetCaption(u"1");
  sggTable->SetProgress(sggTable->Progress() + 1);
  sggAll->SetProgress(sggAll->Progress() + 1);
}

void CheckDBVersion(TSchemaUpgrade& upgrade, const std::u16string& langFile, const std::u16string& lang) {
  const std::vector<int> releases = upgrade.ReleasesToRun();
  if (releases.empty()) return;
  try {
    std::unique_ptr<TfUpdateWQT> dialog(ui::Application()->CreateForm<TfUpdateWQT>(upgrade, langFile, lang));
    for (int release : releases) dialog->slRel->Add(rtl::IntToStr(release));
    dialog->ShowModal();
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"TfMainWQT._CheckDBVersion", u"Error on checking DB-Update:\r\n" + e.Message(), 0);
  }
}

}  // namespace app
