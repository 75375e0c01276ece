#include "rtl/file/safe_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/file/temp_file.h"
#include "rtl/text/code_page.h"

namespace rtl {

std::u16string CreateReplacementFile(std::u16string_view targetName) {
  return CreateTempFile(FileDirectory(targetName));
}

void SafeReplaceFile(std::u16string_view newFileName, std::u16string_view targetName) {
  {
    // Exclusive: whoever wrote the new file has let go of it.
    TFileHandle written(newFileName, {faReadWrite, fsExclusive, fcOpenExisting});
    written.Flush();
    written.Close();
  }
  std::unique_ptr<TFileHandle> held;
  if (FileExists(targetName)) {
    held = std::make_unique<TFileHandle>(targetName, TFileMode{faRead, fsExclusive, fcOpenExisting});
    struct stat st {};
    if (stat(WideToUtf8(targetName).c_str(), &st) == 0 &&
        chmod(WideToUtf8(newFileName).c_str(), st.st_mode & 07777) < 0) {
      RaiseLastOSError(errno, QuotedFileName(newFileName));
    }
  }
  ReplaceFile(newFileName, targetName, held.get());
  FlushDirectory(FileDirectory(targetName));
  if (held) held->Close();
}

TFileReplacement::TFileReplacement(std::u16string_view targetName)
    : FTargetName(targetName), FName(CreateReplacementFile(targetName)) {}

TFileReplacement::~TFileReplacement() {
  if (FCommitted || !FileExists(FName)) return;
  try {
    DeleteFile(FName);
  } catch (const Exception&) {
    // Still open somewhere: nothing more can be done from a destructor, and
    // the name is one nobody else uses.
  }
}

void TFileReplacement::Commit() {
  SafeReplaceFile(FName, FTargetName);
  FCommitted = true;
}

}  // namespace rtl
