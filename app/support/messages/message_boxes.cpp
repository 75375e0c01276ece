/*
 * Turns each message into one modal dialog call through a shared helper, which works out the
 * caption anew every time, so a changed application title shows in the next box.
 */
#include "app/support/messages/message_boxes.h"

#include <string_view>

#include "rtl/text/text_case.h"
#include "ui/application/application.h"
#include "ui/dialogs/dialog_service.h"

namespace app::support {
namespace {

struct TProductTitle {
  // Compared with a title already lower-cased, so a key with a capital letter would never match,
  // and an empty key would match every non-empty title.
  std::u16string_view Key;    // lower case
  std::u16string_view Title;
};

// Looked through in this order; the first key found in the title wins.
constexpr TProductTitle kProductTitles[] = {
    {u"talvowq", u"Talvo Wayquill"},
};

ui::TModalResult ShowBox(ui::TMsgDlgType kind, const std::u16string& text, ui::TMsgDlgButtons buttons) {
  return ui::MessageDlg(kind, GetAppTitle(), text, buttons);
}

}  // namespace

std::u16string GetAppTitle() {
  // Without an application object the title counts as empty, so a box can still be asked for then.
  const std::u16string title =
      rtl::WideLowerCase(ui::Application() != nullptr ? ui::Application()->Title() : std::u16string());
  if (title.empty()) return title;
  for (const auto& row : kProductTitles) {
    // A match anywhere is enough: "TalvoWQ 2" is lower-cased to "talvowq 2", contains "talvowq"
    // and gives "Talvo Wayquill".
    if (title.find(row.Key) != std::u16string::npos) return std::u16string(row.Title);
  }
  return title;
}

void MsgInfo(const std::u16string& text, int /*helpContext*/) {
  ShowBox(ui::mtInformation, text, ui::mbOK);
}

void MsgError(const std::u16string& text, int /*helpContext*/) {
  ShowBox(ui::mtError, text, ui::mbOK);
}

void MsgErrorFunc(const std::u16string& functionName, const std::u16string& text, int helpContext) {
  MsgError(functionName.empty() ? text : u"Funktion: " + functionName + u"\r\n" + text, helpContext);
}

int MsgQuestion(const std::u16string& text, bool withCancel, int /*helpContext*/) {
  // Without the flag, 0u adds no button bit; the dialog's result goes back unmapped.
  return ShowBox(ui::mtConfirmation, text, ui::mbYes | ui::mbNo | (withCancel ? ui::mbCancel : 0u));
}

}  // namespace app::support
