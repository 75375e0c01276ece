#include "app/install/program_folder.h"

#include <filesystem>
#include <system_error>

#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"

namespace app {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void RaiseFileError(const fs::path& path, const std::error_code& error) {
  throw rtl::EOSError(rtl::Utf8ToWide(path.string() + ": " + error.message()), error.value());
}

constexpr const char* kFolders[] = {"Lang", "Data", "Doc", "Templates", "Documents", "Print", "Update"};
// The language files belong to the program's release: the texts of a new
// release need their keys, so these follow the shipped files.
constexpr const char* kReleaseFolder = "Lang";

}  // namespace

std::u16string WithTrailingSlash(const std::u16string& folder) {
  if (!folder.empty() && folder.back() == u'/') return folder;
  return folder + u'/';
}

void LayOutProgramFolder(const std::u16string& dataFolder, const std::u16string& programFolder) {
  const fs::path source(rtl::WideToUtf8(dataFolder));
  const fs::path target(rtl::WideToUtf8(programFolder));
  std::error_code error;
  for (const char* folder : kFolders) {
    if (fs::create_directories(target / folder, error); error) RaiseFileError(target / folder, error);
  }
  for (fs::recursive_directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
    const fs::path relative = fs::relative(it->path(), source);
    const fs::path to = target / relative;
    if (it->is_directory()) {
      fs::create_directories(to, error);
    } else if (*relative.begin() == kReleaseFolder) {
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, error);
    } else if (!fs::exists(to)) {
      fs::copy_file(it->path(), to, fs::copy_options::skip_existing, error);
    }
    if (error) RaiseFileError(to, error);
  }
  if (error) RaiseFileError(source, error);
}

}  // namespace app
