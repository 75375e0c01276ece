// Copying and deleting files for the application, without asking anyone.
//
// A copy never replaces a file: it is written to a new file beside the
// target and then renamed into place with a rename that fails on an
// existing name, so an existing target (also one that appears meanwhile)
// keeps its bytes, and a failed copy leaves no partial target behind.
//
// A delete removes regular files of one folder only: a wildcard ("*", "?")
// is allowed in the file part, never in the folder part; a name with ".."
// is refused; directories and links are left alone (a link is never
// followed to its target); nothing recurses.
//
// Both return false on any failure and report nothing themselves. Names go
// to the OS as UTF-8 with "/" between folders.
#pragma once

#include <string>

namespace app::support {

// Copies the file at source to target, creating missing folders of the
// target. An existing target fails, or with the flag the copy takes the
// first free name "name (n).ext" beside it (n from 2).
bool cf_CopyFiles(const std::u16string& source, const std::u16string& target, bool renameOnCollision);

// Deletes the file the path names, or every regular file of its folder
// that matches its file part. True when at least one file matched and
// every match was a regular file that is gone now.
bool cf_DeleteFiles(const std::u16string& path);

}  // namespace app::support
