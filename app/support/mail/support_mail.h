// The support mail: a message prepared in the user's mail program, who
// completes and sends it there. Both routes the options offer (the Outlook
// choice and any other mail program) open one mailto: address through the
// desktop, so the choice stays stored but takes the same way; files cannot
// be attached that way, and no caller attaches any.
//
// Recipients are lines "address" or "address=display name": the part
// before the first "=" is the address. Every line becomes a recipient; a
// mailto: address carries no display names. Subject and body are percent-encoded, so
// their text cannot add recipients or header fields.
#pragma once

#include <string>

namespace rtl {
class TStrings;
}

namespace app::support {

// True when the desktop took the message; recipients may be nullptr.
bool SendMailOutlook(const std::u16string& subject, const std::u16string& body, const rtl::TStrings* recipients);

// The same message with the body's lines as its text (CR LF between them);
// recipients and body may be nullptr. A mail program that cannot be reached
// is not reported.
void SendMailMAPI(const std::u16string& subject, const rtl::TStrings* recipients, const rtl::TStrings* body);

}  // namespace app::support
