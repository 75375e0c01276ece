// Who runs the program and where: the user's login name, the computer's
// name and the user's language, the way the desktop names it.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The login name of the effective user from the password database; empty
// when the user has no entry there.
std::u16string UserName();

// The host name; empty when it cannot be read.
std::u16string ComputerName();

// The locale of the user's messages as a language and country ("de_DE"),
// from LC_ALL, LC_MESSAGES or LANG, the first one set, without code set or
// modifier; "en_US" when none names one ("C", "POSIX" or nothing).
std::string UserLocaleName();

// The locale's name in its own language ("Deutsch (Deutschland)" for
// "de_DE"), as ICU knows it.
std::u16string LocaleDisplayName(std::string_view locale);

}  // namespace rtl
