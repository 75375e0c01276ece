// Prepares an e-mail in the desktop's mail program through a mailto:
// address, which the shell opens (ShellOpen). Every part is percent-encoded,
// so no text can add recipients or header fields of its own.
#pragma once

#include <string>
#include <vector>

namespace ui {

// Recipients are lines "address" or "address=display name"; a mailto:
// address carries no display names, so only the address is used. Empty
// recipient lines, subject and body are left out. Line breaks in the body
// become CR LF.
std::u16string MailToAddress(const std::vector<std::u16string>& recipients, const std::u16string& subject,
                             const std::u16string& body);

// Opens MailToAddress(...) with the shell; false when that failed.
bool MailTo(const std::vector<std::u16string>& recipients, const std::u16string& subject, const std::u16string& body);

}  // namespace ui
