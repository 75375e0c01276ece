/*
 * Carries out file operations by name, converting UTF-16 names to UTF-8 for the system calls.
 * Deleting, renaming and replacing first ask IsFileInUse and raise EBUSY before touching the file;
 * making a hard link skips that question. The operations that change or flush something raise with
 * errno and the quoted names, while the existence and identity lookups answer false instead. No
 * state is kept between calls.
 */
#include "rtl/file/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"

namespace rtl {
namespace {

std::u16string QuotedFileName(std::u16string_view fileName) {
  return u"\"" + std::u16string(fileName) + u"\"";
}

void RefuseWhileInUse(std::u16string_view fileName) {
  if (IsFileInUse(fileName)) RaiseLastOSError(EBUSY, QuotedFileName(fileName) + u" is in use");
}

}  // namespace

bool FileExists(std::u16string_view fileName) {
  struct stat st {};
  return stat(WideToUtf8(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void DeleteFile(std::u16string_view fileName) {
  RefuseWhileInUse(fileName);
  if (unlink(WideToUtf8(fileName).c_str()) < 0) RaiseLastOSError(errno, QuotedFileName(fileName));
}

void RenameFile(std::u16string_view oldName, std::u16string_view newName) {
  RefuseWhileInUse(oldName);
  const std::string from = WideToUtf8(oldName);
  const std::string to = WideToUtf8(newName);
  const std::u16string context = QuotedFileName(oldName) + u" to " + QuotedFileName(newName);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Only these two codes mean that the flag or the call is unsupported; others, such as EEXIST for
  // a taken target, are final.
  if (errno != EINVAL && errno != ENOSYS) RaiseLastOSError(errno, context);
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing
  // target just as atomically.
  if (link(from.c_str(), to.c_str()) < 0) RaiseLastOSError(errno, context);
  // Until this succeeds the file has both names, so a failure here raises with the new name
  // already in place.
  if (unlink(from.c_str()) < 0) RaiseLastOSError(errno, context);
}

void ReplaceFile(std::u16string_view oldName, std::u16string_view newName, const TFileHandle* heldTarget) {
  RefuseWhileInUse(oldName);
  // With a held target this check would find the caller's own handle and fail with EBUSY. The
  // pointer is only tested for null, so the caller answers for it being the handle of newName.
  if (heldTarget == nullptr) RefuseWhileInUse(newName);
  const std::string from = WideToUtf8(oldName);
  const std::string to = WideToUtf8(newName);
  if (std::rename(from.c_str(), to.c_str()) != 0)
    RaiseLastOSError(errno, QuotedFileName(oldName) + u" to " + QuotedFileName(newName));
}

void CreateHardLink(std::u16string_view existingName, std::u16string_view newName) {
  if (link(WideToUtf8(existingName).c_str(), WideToUtf8(newName).c_str()) < 0)
    RaiseLastOSError(errno, QuotedFileName(existingName) + u" to " + QuotedFileName(newName));
}

void FlushDirectory(std::u16string_view directory) {
  const int fd = open(WideToUtf8(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) RaiseLastOSError(errno, QuotedFileName(directory));
  // errno is saved first because close may overwrite it.
  const int error = fsync(fd) < 0 ? errno : 0;
  close(fd);
  if (error != 0) RaiseLastOSError(error, QuotedFileName(directory));
}

std::u16string FileDirectory(std::u16string_view fileName) {
  const std::size_t slash = fileName.rfind(u'/');
  // Taking slash + 1 characters keeps the slash: "/a/b.db" gives "/a/", and "/b.db" gives "/"
  // rather than an empty name.
  return slash == std::u16string_view::npos ? std::u16string(u"./") : std::u16string(fileName.substr(0, slash + 1));
}

std::u16string CanonicalFileName(std::u16string_view fileName) {
  if (fileName.empty()) return {};
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::path(WideToUtf8(fileName)), error);
  // The fallback works on the text alone, so links stay unresolved; passing error again keeps
  // absolute from throwing on a system failure.
  if (error) path = std::filesystem::absolute(std::filesystem::path(WideToUtf8(fileName)), error).lexically_normal();
  return Utf8ToWide(path.string());
}

bool GetFileIdentity(std::u16string_view fileName, TFileIdentity& identity) {
  struct stat st {};
  // On failure identity keeps its former value.
  if (fileName.empty() || stat(WideToUtf8(fileName).c_str(), &st) != 0) return false;
  identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return true;
}

}  // namespace rtl
