// The program folder as the program finds it beside its executable: the
// folders "Lang", "Data", "Doc", "Templates", "Documents", "Print" and
// "Update", and the shipped files copied from the source's data folder.
// A file already in the program folder is kept as it is (the user may have
// changed it), so laying the folder out again only adds what is missing;
// only the language files, whose keys each release's texts need, are
// replaced by the shipped ones.
#pragma once

#include <string>

namespace app {

// Raises rtl::EOSError when a folder cannot be made or a file copied.
void LayOutProgramFolder(const std::u16string& dataFolder, const std::u16string& programFolder);

// The folder with one "/" at its end.
std::u16string WithTrailingSlash(const std::u16string& folder);

}  // namespace app
