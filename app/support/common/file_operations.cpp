#include "app/support/common/file_operations.h"

#include <cerrno>
#include <exception>
#include <filesystem>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_system.h"
#include "rtl/file/temp_file.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace app::support {
namespace {

namespace fs = std::filesystem;

fs::path ToPath(std::u16string_view name) { return fs::path(rtl::WideToUtf8(name)); }
std::u16string FromPath(const fs::path& path) { return rtl::Utf8ToWide(path.string()); }

// Free names tried beside a taken target before giving up.
constexpr int kMaxRenames = 10000;

// "dir/name (n).ext".
std::u16string NumberedName(const fs::path& target, int n) {
  fs::path name = target.parent_path() / target.stem();
  return FromPath(name) + u" (" + rtl::IntToStr(n) + u")" + FromPath(target.extension());
}

bool HasWildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// The platform's file-name wildcards: "*" any run of characters, "?" one;
// "*.*" matches every name, also one without a dot.
bool Matches(std::u16string_view name, std::u16string_view pattern) {
  if (pattern == u"*.*") pattern = u"*";
  std::size_t n = 0, p = 0, star = std::u16string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

// Deletes the entry when it is a regular file itself (not through a link).
bool DeleteRegularFile(const fs::path& path) {
  std::error_code error;
  if (fs::symlink_status(path, error).type() != fs::file_type::regular) return false;
  try {
    rtl::DeleteFile(FromPath(path));
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

}  // namespace

bool cf_CopyFiles(const std::u16string& source, const std::u16string& target, bool renameOnCollision) {
  std::u16string temporary;
  try {
    const fs::path from = ToPath(source);
    const fs::path to = ToPath(target);
    if (target.empty() || !fs::is_regular_file(from)) return false;
    const fs::path folder = to.parent_path().empty() ? fs::path(".") : to.parent_path();
    fs::create_directories(folder);
    temporary = rtl::CreateTempFile(FromPath(folder) + u"/");
    const fs::path copy = ToPath(temporary);
    fs::copy_file(from, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::status(from).permissions());
    fs::last_write_time(copy, fs::last_write_time(from));
    for (int n = 1; n <= kMaxRenames; ++n) {
      try {
        rtl::RenameFile(temporary, n == 1 ? target : NumberedName(to, n));
        return true;
      } catch (const rtl::EOSError& e) {
        if (e.ErrorCode() != EEXIST || !renameOnCollision) throw;
      }
    }
  } catch (const std::exception&) {
    // Failure is the result; the reason is not reported.
  }
  if (!temporary.empty()) {
    std::error_code ignored;
    fs::remove(ToPath(temporary), ignored);
  }
  return false;
}

bool cf_DeleteFiles(const std::u16string& path) {
  try {
    const std::size_t slash = path.rfind(u'/');
    const std::u16string folderName =
        slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : path.substr(0, slash);
    const std::u16string pattern = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (pattern.empty() || pattern == u"." || pattern == u".." || HasWildcard(folderName)) return false;
    const fs::path folder = ToPath(folderName);
    for (const fs::path& part : folder) {
      if (part == "..") return false;
    }
    if (!HasWildcard(pattern)) return DeleteRegularFile(folder / ToPath(pattern));

    bool matched = false;
    bool allGone = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (!Matches(FromPath(entry.path().filename()), pattern)) continue;
      matched = true;
      if (!DeleteRegularFile(entry.path())) allGone = false;
    }
    return matched && allGone;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace app::support
