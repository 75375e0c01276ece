// What the program knows about where it runs: the user, the computer, the
// user's language and its own file version.
#pragma once

#include <string>

namespace app::support {

// The login name of the user running the program; empty when unknown.
std::u16string cf_GetUserName();
// The host name; empty when it cannot be read.
std::u16string cf_GetComputerName();
// The user's language named in itself ("Deutsch (Deutschland)").
std::u16string cf_GetUserLanguage();
// The program's file version, four numbers joined by ".".
std::u16string cf_GetFileVersion();

}  // namespace app::support
