// Replacing a file safely: the new content is written whole into a new file
// beside the old one (same directory, so the same file system), and only
// then put in the old file's place in one rename. Whoever looks at the name
// finds the old file or the complete new one, also after a crash or a
// failed write; a failure before the rename leaves the old file untouched.
//
//   TFileReplacement replacement(target);
//   ... write replacement.Name() and close it ...
//   replacement.Commit();   // never reached on failure: the new file goes
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// A new empty file with a unique, unpredictable name in the directory of
// targetName (which need not exist); the caller deletes it when it is not
// used.
std::u16string CreateReplacementFile(std::u16string_view targetName);

// Puts newFileName in targetName's place: flushes the new file to the
// device, holds the old file (when there is one) exclusively, so that no
// other open of it exists while it goes, gives the new file the old one's
// permissions, renames it over the old one and flushes the directory.
// EBUSY when either file is open elsewhere (in this process or another).
// A failure before the rename leaves targetName as it was and newFileName
// for the caller to delete; only a failed directory flush is raised after
// the rename took place (newFileName is gone then).
void SafeReplaceFile(std::u16string_view newFileName, std::u16string_view targetName);

// One replacement of a file: a new file beside the target from the start
// (CreateReplacementFile), deleted when the object goes unless Commit put
// it in the target's place (SafeReplaceFile).
class TFileReplacement {
public:
  explicit TFileReplacement(std::u16string_view targetName);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  const std::u16string& Name() const { return FName; }
  const std::u16string& TargetName() const { return FTargetName; }
  void Commit();

private:
  std::u16string FTargetName;
  std::u16string FName;
  bool FCommitted = false;
};

}  // namespace rtl
