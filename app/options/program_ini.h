// The program ini "TalvoWQ.ini" in the program folder: kept as UTF-16
// big-endian text (GENERAL/UTF = 1 once converted), its language list
// brought to release 230 from "_newlang.ini", and its section LANG read as
// the available languages ("code=name" lines).
#pragma once

#include <string>

namespace rtl {
class TStrings;
}

namespace app {

inline constexpr int kLanguageListRelease = 230;

// Converts and updates the ini in `programFolder` (ending in "/") and fills
// `languages` from it. False, with the conversion error shown, when the ini
// cannot be converted; the caller then skips the rest of its reading.
// The "*.lng" and "*.pdf" files left at the folder's top level by older
// releases are deleted only once the language list has been brought to
// release 230; a missing update leaves them and is reported by the merge.
bool ReadProgramIni(const std::u16string& programFolder, rtl::TStrings& languages);

}  // namespace app
