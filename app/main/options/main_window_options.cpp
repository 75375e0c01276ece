// The main window's options: read at the first activation, written back at
// each change and at closing; the schema check that runs between; the
// options dialog and the update check.
#include <memory>
#include <utility>

#include "app/data/data_module.h"
#include "app/main/options/main_window_options.h"
#include "app/main/style/main_window_style.h"
#include "app/options/download_form.h"
#include "app/options/options_form.h"
#include "app/options/options_record.h"
#include "app/options/options_row.h"
#include "app/options/program_ini.h"
#include "app/options/product_title.h"
#include "app/options/schema_update_dialog.h"
#include "app/options/schema_upgrade.h"
#include "app/sql/statement.h"
#include "app/support/common/system_info.h"
#include "app/support/language/form_translation.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/field/field.h"
#include "rtl/file/file_system.h"
#include "rtl/text/trim.h"
#include "ui/actions/action.h"
#include "ui/controls/control.h"
#include "ui/controls/status_bar.h"
#include "ui/forms/form.h"
#include "ui/forms/window_placement.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

// The section of the update information that describes this program.
constexpr std::u16string_view kUpdateProgramName = u"TALVOWQ";

}  // namespace

TMainWindowOptions::TMainWindowOptions(TOptionsHost& host, TOptionsControls controls)
    : FHost(host), FControls(controls) {}

TMainWindowOptions::~TMainWindowOptions() {
  FHost.ChangeOptions().OnChanged = nullptr;
  FControls.Style.OnChosen = nullptr;
}

const std::vector<TPublishedHandler<TMainWindowOptions>>& TMainWindowOptions::PublishedHandlers() {
  static const std::vector<TPublishedHandler<TMainWindowOptions>> handlers = {
      {u"actOptionsExecute", &TMainWindowOptions::actOptionsExecute},
      {u"actCheckForUpdatesExecute", &TMainWindowOptions::actCheckForUpdatesExecute},
  };
  return handlers;
}

void TMainWindowOptions::Read() {
  TrcOptions& rcOpt = FHost.ChangeOptions();
  ui::TForm& window = FHost.OptionsForm();
  rcOpt.sUsername = support::cf_GetUserName();
  const std::u16string interfaceLanguage = LanguageCodeFor(support::cf_GetUserLanguage());
  auto languages = std::make_unique<rtl::TStringList>();
  if (!ReadProgramIni(rcOpt.sPath, *languages)) return;
  adl::TADLQuery& qryOpt = *dm_WQT->qryOpt;
  try {
    OpenStatement(qryOpt, UserOptionsStatement(rcOpt.sUsername));
    rcOpt.sLang = qryOpt.Eof() ? interfaceLanguage : qryOpt.FieldByName(u"OP_Lang")->AsString();
  } catch (const rtl::Exception&) {
    rcOpt.sLang = interfaceLanguage;
  }
  qryOpt.Close();
  if (rcOpt.sLang.empty()) rcOpt.sLang = u"EN";
  rcOpt.sLangFile = rcOpt.sPathLang + u"TalvoWQ_" + rcOpt.sLang + u".lng";
  rcOpt.bLang = languages->Count() > 0;
  rcOpt.slLang = std::move(languages);

  rcOpt.iDBVersion = kCurrentDBRelease;
  UpgradeSchema();

  try {
    OpenUserOptionsRow(qryOpt, *dm_WQT->qryTmp, rcOpt.sUsername, interfaceLanguage, rcOpt.iDBVersion);
    if (!qryOpt.Eof()) {
      rcOpt.iStart = qryOpt.FieldByName(u"OP_Start")->AsInteger();
      if (rcOpt.iStart == 0 || (rcOpt.iStart == 2 && qryOpt.FieldByName(u"OP_WinMax")->AsBoolean())) {
        window.SetWindowState(ui::wsMaximized);
      } else if (rcOpt.iStart == 1) {
        window.SetWindowState(ui::wsNormal);
      } else if (rcOpt.iStart == 2) {
        const QRect bounds(qryOpt.FieldByName(u"OP_WinLeft")->AsInteger(), qryOpt.FieldByName(u"OP_WinTop")->AsInteger(),
                           qryOpt.FieldByName(u"OP_WinWidth")->AsInteger(),
                           qryOpt.FieldByName(u"OP_WinHeight")->AsInteger());
        ui::RestoreWindowPlacement(window, {false, bounds}, false);
      }
      FControls.Style.Restore(qryOpt.FieldByName(u"OP_iSkin")->AsInteger(), qryOpt.FieldByName(u"OP_iStyle")->AsInteger());
      FControls.SkinManager.SetSkinDirectory(qryOpt.FieldByName(u"OP_SkinDirAC")->AsString());
      FControls.SkinManager.SetActive(qryOpt.FieldByName(u"OP_bAC")->AsBoolean());
      // A skin that cannot be loaded leaves the design skin in force, and
      // the user is told which file and why (a first start has none stored).
      const std::u16string skin = qryOpt.FieldByName(u"OP_SkinNameAC")->AsString();
      if (!FControls.SkinManager.SetSkinName(skin) && !rtl::Trim(skin).empty()) FControls.Style.ReportSkinError();
      rcOpt.sEBK1 = qryOpt.FieldByName(u"OP_EBK")->AsString();
      rcOpt.sOpenDialogPath = qryOpt.FieldByName(u"OP_OpenDialogPath")->AsString();
      FHost.NamedAction(u"actEBK").SetEnabled(!rtl::Trim(rcOpt.sEBK1).empty());
      rtl::TField* mail = qryOpt.FindField(u"OP_OutlookMail");
      rcOpt.bOLM = mail != nullptr && mail->AsBoolean();
    }
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_ReadOptions",
                          support::GetLangMessage(u"MsgErrorReadOptions1", rcOpt.sLangFile, false) + u"\r\n" +
                              e.Message(),
                          0);
  }
  qryOpt.Close();

  if (rtl::FileExists(rcOpt.sLangFile)) {
    support::TranslateForm(&window, rcOpt.sLangFile, false);
    FHost.NamedAction(u"actShowCatButtons")
        .SetCaption(support::GetLangMessage(u"MsgCatButtonShow", rcOpt.sLangFile, false));
    FControls.Style.RetranslateMenus();
    TranslateUnsectionedTexts();
  } else {
    support::MsgError(u"DEUTSCH: Die Sprachdatei \"" + rcOpt.sLangFile +
                          u"\" konnte nicht gefunden werden! Bitte überprüfen Sie Ihren Programmordner.\r\n\r\n"
                          u"ENGLISH: Can NOT find the language file \"" +
                          rcOpt.sLangFile + u"\"! Please check your program folder.",
                      0);
  }
  FHost.SetWindowTitle();
  FControls.Style.BuildStyleMenus();

  // A change is written at once, so that a program ended by force keeps
  // it; once the knowledge base is closed there is nothing to write to.
  const auto store = [this] {
    if (dm_WQT->adldbWQT->Connected() && !FHost.Options().sUsername.empty()) Save();
  };
  rcOpt.OnChanged = store;
  FControls.Style.OnChosen = store;
}

void TMainWindowOptions::UpgradeSchema() {
  const TrcOptions& rcOpt = FHost.Options();
  TSchemaUpgrade upgrade(*dm_WQT->adldbWQT, *dm_WQT->qryTmp2);
  CheckDBVersion(upgrade, rcOpt.sLangFile, rcOpt.sLang);
}

void TMainWindowOptions::Save() {
  const TrcOptions& rcOpt = FHost.Options();
  const ui::TForm& window = FHost.OptionsForm();
  TUserOptions options;
  options.Username = rcOpt.sUsername;
  options.Lang = rcOpt.sLang;
  options.Skin = FControls.Style.SkinNumber();
  options.Style = FControls.Style.StyleNumber();
  options.OutlookMail = rcOpt.bOLM;
  options.OpenDialogPath = rcOpt.sOpenDialogPath;
  options.EBook = rcOpt.sEBK1;
  options.Start = rcOpt.iStart;
  options.SkinName = FControls.SkinManager.SkinName();
  options.SkinDir = FControls.SkinManager.SkinDirectory();
  options.SkinActive = FControls.SkinManager.Active();
  options.Maximised = window.WindowState() == ui::wsMaximized;
  options.Height = window.Height();
  options.Width = window.Width();
  options.Top = window.Top();
  options.Left = window.Left();
  try {
    SaveUserOptionsRow(*dm_WQT->qryOpt, options);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_SaveOptions",
                          support::GetLangMessage(u"MsgErrorSaveOptions", rcOpt.sLangFile, false) + u"\r\n" +
                              e.Message(),
                          0);
  }
  dm_WQT->qryOpt->Close();
}

void TMainWindowOptions::actOptionsExecute(rtl::TPersistent*) {
  auto* dialog = ui::Application()->CreateForm<TfOptWQT>(FHost.ChangeOptions(), FHost.NamedAction(u"actEBK"),
                                                         [this] { ApplyLanguage(); });
  rtl::Finally([&] { dialog->ShowModal(); }, [&] { delete dialog; });
  // A language chosen stays also when the dialog was cancelled.
  FHost.ChangeOptions().Changed();
}

void TMainWindowOptions::actCheckForUpdatesExecute(rtl::TPersistent*) {
  const TrcOptions& rcOpt = FHost.Options();
  TfDownload::DL_CheckForUpdates(std::u16string(kUpdateProgramName), rcOpt.sLangFile, rcOpt.sPath);
}

void TMainWindowOptions::TranslateUnsectionedTexts() {
  support::TranslateDialogTexts(FHost.Options().sLangFile);
  FControls.StatusBar.SetPanelText(1, FHost.LangText(u"MsgStatusAuthor"));
  FControls.StatusBar.SetHint(FHost.LangText(u"MsgStatusHint"));
  dynamic_cast<ui::TControl&>(*FHost.OptionsForm().FindComponent(u"ssbtnRibbonStyle"))
      .SetCaption(FHost.LangText(u"MsgRibbonStyle"));
}

void TMainWindowOptions::ApplyLanguage() {
  support::TranslateForm(&FHost.OptionsForm(), FHost.Options().sLangFile, false);
  TranslateUnsectionedTexts();
  FHost.RetranslateOwnTexts();
  // The translation gave the caption the language file's text; the start
  // shows the product title there, and the style's name in status panel 3.
  FControls.Style.Retranslate();
  FHost.SetWindowTitle();
}

}  // namespace app
