#include "app/options/program_ini.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/support/common/language_update.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace app {
namespace {

// Regular files only, at the top level: a folder or link named so is kept.
void DeleteOldShippedFiles(const std::u16string& programFolder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(rtl::WideToUtf8(programFolder), error)) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    const std::string extension = rtl::AnsiLowerCase(entry.path().extension().string());
    if (extension == ".lng" || extension == ".pdf") std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace

bool ReadProgramIni(const std::u16string& programFolder, rtl::TStrings& languages) {
  const std::u16string iniName = programFolder + u"TalvoWQ.ini";
  auto ini = std::make_unique<rtl::TMemIniFile>(iniName);
  if (ini->ReadInteger(u"GENERAL", u"UTF", 0) == 0) {
    ini.reset();
    bool converted = false;
    try {
      converted = support::cf_ConvertToUTF16BE(iniName);
    } catch (const std::exception&) {
      converted = false;
    }
    if (!converted) {
      support::MsgErrorFunc(u"Talvo Wayquill - _ReadOptions",
                            u"Error on converting Inifile - please contact the support!", 0);
      return false;
    }
    ini = std::make_unique<rtl::TMemIniFile>(iniName);
    ini->WriteInteger(u"GENERAL", u"UTF", 1);
    ini->UpdateFile();
    ini = std::make_unique<rtl::TMemIniFile>(iniName);
  }
  if (ini->ReadInteger(u"GENERAL", u"Rel", 220) < kLanguageListRelease) {
    support::cf_UpdateLanguages(programFolder + u"_newlang.ini", *ini, kLanguageListRelease);
    ini = std::make_unique<rtl::TMemIniFile>(iniName);
    if (ini->ReadInteger(u"GENERAL", u"Rel", 220) >= kLanguageListRelease) DeleteOldShippedFiles(programFolder);
  }
  languages.Clear();
  ini->ReadSectionValues(u"LANG", languages);
  return true;
}

}  // namespace app
