#include "app/documents/document_files.h"

#include <filesystem>
#include <system_error>

#include "app/support/common/file_operations.h"
#include "rtl/text/code_page.h"

namespace app {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(const std::u16string& name) { return fs::path(rtl::WideToUtf8(name)); }
std::u16string FromPath(const fs::path& path) { return rtl::Utf8ToWide(path.string()); }

// Names tried before an import gives up: a folder holding that many copies
// of one name is not worth searching further.
constexpr int kMaxCopyNames = 1000;

// Position of the final extension's dot; npos for none. A leading dot
// starts a name, not an extension (".profile").
std::size_t ExtensionDot(const std::u16string& fileName) {
  const std::size_t dot = fileName.rfind(u'.');
  return dot == std::u16string::npos || dot == 0 ? std::u16string::npos : dot;
}

bool IsTaken(const fs::path& path) {
  std::error_code error;
  // A dangling link takes its name as well.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

bool IsPlainName(const std::u16string& name) { return !name.empty() && name != u"." && name != u".."; }

}  // namespace

std::u16string DocumentsFolder(const std::u16string& programPath) { return programPath + u"Documents/"; }

std::u16string DocumentFileName(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string DocumentBaseName(const std::u16string& fileName) {
  return fileName.substr(0, ExtensionDot(fileName));
}

std::u16string NextDocumentCopyName(const std::u16string& fileName) {
  const std::size_t dot = ExtensionDot(fileName);
  if (dot == std::u16string::npos) return fileName + u"_1";
  return fileName.substr(0, dot) + u"_1" + fileName.substr(dot);
}

TDocumentImport ImportDocumentCopy(const std::u16string& programPath, const std::u16string& source) {
  TDocumentImport result;
  std::u16string name = DocumentFileName(source);
  if (!IsPlainName(name)) return result;
  const std::u16string folder = DocumentsFolder(programPath);
  for (int attempt = 0; attempt < kMaxCopyNames; ++attempt, name = NextDocumentCopyName(name)) {
    result.Target = folder + name;
    const fs::path target = ToPath(result.Target);
    if (IsTaken(target)) continue;
    if (app::support::cf_CopyFiles(source, result.Target, false)) {
      result.Copied = true;
      return result;
    }
    // The name was taken while copying: the next one. Any other failure
    // would repeat with every name.
    if (!IsTaken(target)) return result;
  }
  return result;
}

bool DeleteDocumentCopy(const std::u16string& programPath, const std::u16string& path) {
  if (path.find_first_of(u"*?") != std::u16string::npos) return false;
  const std::u16string name = DocumentFileName(path);
  const std::size_t slash = path.rfind(u'/');
  if (!IsPlainName(name) || slash == std::u16string::npos) return false;
  std::error_code error;
  const fs::path folder = fs::canonical(ToPath(path.substr(0, slash + 1)), error);
  if (error) return false;
  const fs::path documents = fs::canonical(ToPath(DocumentsFolder(programPath)), error);
  if (error || folder != documents) return false;
  const fs::path file = folder / ToPath(name);
  if (fs::symlink_status(file, error).type() != fs::file_type::regular) return false;
  return app::support::cf_DeleteFiles(FromPath(file));
}

}  // namespace app
