// Files by name: existence, deletion and renaming, with the original
// platform's rules: a file that some handle has open (rtl/file_handle.h) can be
// neither deleted nor renamed, and a rename never replaces an existing file.
// Names go to the OS as UTF-8. Failures raise EOSError with the OS error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

class TFileHandle;

// True for an existing file (links followed); false for directories.
bool FileExists(std::u16string_view fileName);
// EBUSY while the file is open through a handle, in this process or another.
void DeleteFile(std::u16string_view fileName);
// EEXIST when newName exists; EBUSY while oldName is open through a handle.
void RenameFile(std::u16string_view oldName, std::u16string_view newName);
// Moves oldName over newName in one step (both in one file system), so that
// newName names either the old file or the new one whenever it is looked
// at. EBUSY while either is open through a handle, except heldTarget: a
// caller that holds newName exclusively (so no other open can exist) passes
// its own handle.
void ReplaceFile(std::u16string_view oldName, std::u16string_view newName,
                 const TFileHandle* heldTarget = nullptr);
// A second name for an existing file (both in one file system); EEXIST when
// newName exists.
void CreateHardLink(std::u16string_view existingName, std::u16string_view newName);
// Writes the directory's entries (files created, renamed, deleted in it) to
// the device.
void FlushDirectory(std::u16string_view directory);
// The directory part of a file name, with its final "/"; "./" for a bare name.
std::u16string FileDirectory(std::u16string_view fileName);

// The absolute name with links, "." and ".." resolved as far as the path
// exists (the rest taken as written); empty for an empty name.
std::u16string CanonicalFileName(std::u16string_view fileName);

// What makes a file the same file under any of its names.
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};
// False when the file cannot be looked at (links followed).
bool GetFileIdentity(std::u16string_view fileName, TFileIdentity& identity);

}  // namespace rtl
