#include "app/support/language/language_file.h"

#include "app/support/messages/message_boxes.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_system.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/trim.h"

namespace app::support {

std::u16string GetLangMessage(const std::u16string& id, const std::u16string& langFile, bool showError) {
  std::u16string result;
  std::u16string error;
  if (rtl::Trim(id).empty() || langFile.empty() || !rtl::FileExists(langFile)) {
    error = kInvalidLanguageParameters;
  } else {
    try {
      rtl::TMemIniFile ini(langFile);
      result = ini.ReadString(u"MESSAGES", id, u"");
    } catch (const rtl::Exception& e) {
      error = u"FEHLER: \r\n" + e.Message();
    }
  }
  if (showError && !error.empty()) MsgError(error, 0);
  return result;
}

}  // namespace app::support
