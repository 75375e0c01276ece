// Files by name: existence, deletion and renaming, with the original
// platform's rules: a file that some handle has open (rtl/file_handle.h) can be
// neither deleted nor renamed, and a rename never replaces an existing file.
// Names go to the OS as UTF-8. Failures raise EOSError with the OS error code.
#pragma once

#include <string_view>

namespace rtl {

// True for an existing file (links followed); false for directories.
bool FileExists(std::u16string_view fileName);
// EBUSY while the file is open through a handle, in this process or another.
void DeleteFile(std::u16string_view fileName);
// EEXIST when newName exists; EBUSY while oldName is open through a handle.
void RenameFile(std::u16string_view oldName, std::u16string_view newName);

}  // namespace rtl
