#include "app/support/common/language_update.h"

#include "app/support/common/file_operations.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/file_system.h"
#include "rtl/file/file_text.h"
#include "rtl/file/ini_file.h"
#include "rtl/file/safe_replace.h"

namespace app::support {

bool cf_ConvertToUTF16BE(const std::u16string& fileName) {
  const rtl::TDecodedText text = rtl::ReadTextFile(fileName);
  rtl::TFileReplacement replacement(fileName);
  rtl::WriteTextFile(replacement.Name(), text.Text, rtl::teUtf16BE);
  replacement.Commit();
  return true;
}

void cf_UpdateLanguages(const std::u16string& updateFile, rtl::TMemIniFile& programIni, int32_t release) {
  if (!rtl::FileExists(updateFile)) {
    MsgError(u"Update languages: Missing file " + updateFile + u" - please contact the support!", 0);
    return;
  }
  {
    rtl::TMemIniFile update(updateFile);
    if (!update.SectionExists(u"Lang")) {
      MsgError(u"Update languages: Missing section \"Lang\" - please contact the support!", 0);
      return;
    }
    rtl::TStringList codes;
    update.ReadSection(u"Lang", codes);
    for (int i = 0; i < codes.Count(); ++i)
      programIni.WriteString(u"Lang", codes.Strings(i), update.ReadString(u"Lang", codes.Strings(i), u""));
  }
  programIni.WriteInteger(u"GENERAL", u"Rel", release);
  programIni.UpdateFile();
  cf_DeleteFiles(updateFile);
}

}  // namespace app::support
