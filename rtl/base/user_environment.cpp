/*
 * Asks the password database, the host name and the environment afresh on each call. Failed name
 * lookups give an empty text, and a locale that is not set gives en_US.
 */
#include "rtl/base/user_environment.h"

#include <pwd.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <vector>

#include "rtl/text/code_page.h"

namespace rtl {

std::u16string UserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it knows no limit. The strings of `entry` point into this buffer, so
  // it must outlive the conversion of pw_name.
  std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return Utf8ToWide(found->pw_name);
}

std::u16string ComputerName() {
  // HOST_NAME_MAX is 64 on Linux; the name need not end in a zero when cut.
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return {};
  return Utf8ToWide(name);
}

std::string UserLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    // "C" ends the search instead of moving on to the next variable: LC_ALL=C with
    // LANG=de_DE.UTF-8 gives en_US.
    if (locale.empty() || locale == "C" || locale == "POSIX") break;
    return locale;
  }
  return "en_US";
}

std::u16string LocaleDisplayName(std::string_view locale) {
  const icu::Locale id(std::string(locale).c_str());
  icu::UnicodeString name;
  id.getDisplayName(id, name);
  return std::u16string(name.getBuffer(), std::size_t(name.length()));
}

}  // namespace rtl
