// The program ini's list of languages and its encoding.
//
// The language-list update "_newlang.ini" in the program folder is an ini
// file (encoding by byte-order mark) whose one section Lang holds a key per
// language: its code ("DE", "EN") with its display name as the value.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {
class TMemIniFile;
}

namespace app::support {

// Rewrites the text file (encoding by byte-order mark, else the ANSI code
// page) as UTF-16 big-endian with its mark, through a new file put in its
// place, so a failure leaves the old file whole. Raises on failure (a
// missing or busy file); returns true otherwise.
bool cf_ConvertToUTF16BE(const std::u16string& fileName);

// Merges the update's Lang section into the program ini's Lang section (an
// existing code takes the new name; codes the update lacks stay), sets
// GENERAL/Rel to the release, writes the ini to its file in the encoding it
// was read in and deletes the update. A missing update file or section is
// reported in an error box and leaves the ini unchanged, so the merge is
// tried again at the next start.
void cf_UpdateLanguages(const std::u16string& updateFile, rtl::TMemIniFile& programIni, int32_t release);

}  // namespace app::support
