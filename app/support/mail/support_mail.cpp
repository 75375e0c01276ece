#include "app/support/mail/support_mail.h"

#include <vector>

#include "rtl/collections/string_list.h"
#include "rtl/text/trim.h"
#include "ui/shell/mail_to.h"

namespace app::support {

namespace {

// The part of a recipient line before its first "=" (the display name
// after it has no place in a mailto: address).
std::u16string RecipientAddress(const std::u16string& line) { return rtl::Trim(line.substr(0, line.find(u'='))); }

bool SendMail(const std::u16string& subject, const std::u16string& body, const rtl::TStrings* recipients) {
  std::vector<std::u16string> addresses;
  if (recipients != nullptr) {
    for (int i = 0; i < recipients->Count(); ++i) addresses.push_back(RecipientAddress(recipients->Strings(i)));
  }
  return ui::MailTo(addresses, subject, body);
}

}  // namespace

bool SendMailOutlook(const std::u16string& subject, const std::u16string& body, const rtl::TStrings* recipients) {
  return SendMail(subject, body, recipients);
}

void SendMailMAPI(const std::u16string& subject, const rtl::TStrings* recipients, const rtl::TStrings* body) {
  SendMail(subject, body != nullptr ? body->Text() : std::u16string(), recipients);
}

}  // namespace app::support
