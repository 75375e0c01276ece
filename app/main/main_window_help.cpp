// The main window's help commands: the quick-start guide, the eBook, the
// maker's web page, the about box and the support mail. Documents and pages
// open through the shell, which takes only the targets it allows.
#include <memory>

#include "app/about/about_wqt_form.h"
#include "app/main/main_window.h"
#include "app/options/download_form.h"
#include "app/support/mail/support_mail.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/base/scope_guard.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/file_system.h"
#include "ui/application/application.h"
#include "ui/shell/shell_open.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

constexpr std::u16string_view kMakerWebAddressDE = u"https://www.example.com/de/";

}  // namespace

void TfMainWQT::OpenWithShell(const std::u16string& target) {
  if (!ui::ShellOpen(target)) support::MsgError(LangText(u"MsgErrorGeneral"), 0);
}

void TfMainWQT::actHelpExecute(rtl::TPersistent*) {
  std::u16string guide = FOptions.sPathDoc + u"TalvoWQ_QuickStart_" + FOptions.sLang + u".pdf";
  if (!rtl::FileExists(guide)) guide = FOptions.sPathDoc + u"TalvoWQ_QuickStart_EN.pdf";
  OpenWithShell(guide);
}

void TfMainWQT::actEBKExecute(rtl::TPersistent*) { OpenWithShell(FOptions.sEBK1); }

void TfMainWQT::sStatusBar1Click(rtl::TPersistent*) {
  OpenWithShell(std::u16string(FOptions.sLang == u"DE" ? kMakerWebAddressDE : kMakerWebAddress));
}

void TfMainWQT::actAboutExecute(rtl::TPersistent*) {
  auto* box = ui::Application()->CreateForm<TfAboutWQT>(FOptions, sSkinManager1->Active());
  rtl::Finally([box] { box->ShowModal(); }, [box] { delete box; });
}

void TfMainWQT::actSendSupportMailExecute(rtl::TPersistent*) {
  const auto recipients = std::make_unique<rtl::TStringList>();
  recipients->Add(std::u16string(kSupportMailAddress));
  if (FOptions.bOLM) {
    support::SendMailOutlook(u"", u"", recipients.get());
  } else {
    support::SendMailMAPI(u"", recipients.get(), nullptr);
  }
}

}  // namespace app
