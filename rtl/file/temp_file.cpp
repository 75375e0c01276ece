#include "rtl/file/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"

namespace rtl {

std::u16string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::u16string result = Utf8ToWide(dir != nullptr && *dir != '\0' ? dir : "/tmp");
  if (result.back() != u'/') result += u'/';
  return result;
}

std::u16string CreateTempFile(std::u16string_view directory, std::u16string_view prefix) {
  std::u16string dir = directory.empty() ? TempDirectory() : std::u16string(directory);
  if (dir.back() != u'/') dir += u'/';
  // 64 random bits from the OS: guessing a name is hopeless, and a clash with
  // an existing file only means another attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t random = 0;
    RandomBytes(&random, sizeof random);
    std::u16string name = dir + std::u16string(prefix);
    for (int shift = 60; shift >= 0; shift -= 4)
      name += u"0123456789ABCDEF"[(random >> shift) & 0xF];
    name += u".tmp";
    int fd =
        open(WideToUtf8(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      RaiseLastOSError(errno, u"\"" + dir + u"\"");
    }
    // The umask may have taken bits away; the mode is exactly 0600 either way.
    int error = fchmod(fd, 0600) < 0 ? errno : 0;
    close(fd);
    if (error != 0) {
      unlink(WideToUtf8(name).c_str());
      RaiseLastOSError(error, u"\"" + name + u"\"");
    }
    return name;
  }
  RaiseLastOSError(EEXIST, u"\"" + dir + u"\"");
}

}  // namespace rtl
