// The files behind an entry's documents: the copy of a file imported into
// the program's "Documents/" folder and the delete of such a copy.
//
// An import never replaces a file there: a taken name gets "_1" before the
// final extension of the file name (or at its end when there is none), as
// often as needed, also when the name is taken while the copy is made; a
// failed copy leaves nothing behind (cf_CopyFiles).
//
// A delete removes exactly one regular file lying directly in the folder:
// the path is resolved first, wildcards are not expanded but refused, and a
// link is removed by no one (neither it nor its target). Anything else the
// path names is left alone.
#pragma once

#include <string>

namespace app {

// `programPath` + "Documents/"; the program path ends with "/".
std::u16string DocumentsFolder(const std::u16string& programPath);

// The file-name part of a path ("a.txt" for "/x/dir.txt/a.txt").
std::u16string DocumentFileName(const std::u16string& path);
// The file name without its final extension ("a" for "a.txt" and "a").
std::u16string DocumentBaseName(const std::u16string& fileName);
// The next name tried when `fileName` is taken: "a_1.txt", "a_1".
std::u16string NextDocumentCopyName(const std::u16string& fileName);

struct TDocumentImport {
  bool Copied = false;
  // The copy's path; on failure the last path tried (for the message).
  std::u16string Target;
};

// Copies the file `source` into the documents folder (made when missing)
// under the first free name.
TDocumentImport ImportDocumentCopy(const std::u16string& programPath, const std::u16string& source);

// Deletes the imported copy `path`; true only when it was a regular file
// directly in the documents folder and is gone now.
bool DeleteDocumentCopy(const std::u16string& programPath, const std::u16string& path);

}  // namespace app
