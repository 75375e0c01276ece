#include "rtl/thread/shared_segment.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>

namespace rtl {
namespace {

// A descriptor of the segment `name` that this process holds the shared
// flock of, on a segment still reachable by its name; -1 on refusal.
int OpenNamed(const std::string& name, uint32_t mode) {
  // A few rounds: each lost one means a last user removed the name between
  // our open and our flock.
  for (int round = 0; round < 4; ++round) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The umask must not narrow who may share it.
      if (fchmod(fd, mode) != 0) {
        close(fd);
        shm_unlink(name.c_str());
        return -1;
      }
    } else if (errno == EEXIST) {
      fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (flock(fd, LOCK_SH) != 0 || fstat(fd, &st) != 0) {
      close(fd);
      return -1;
    }
    if (st.st_nlink > 0) return fd;
    close(fd);
  }
  return -1;
}

long Futex(uint32_t* word, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

}  // namespace

std::unique_ptr<TSharedSegment> TSharedSegment::Open(const std::string& name, std::size_t size, uint32_t mode,
                                                     uint32_t owner) {
  const int fd = OpenNamed(name, mode);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A new segment is empty: whoever sees it so gives it its size (a second
  // such call changes nothing), and the kernel fills it with zeros.
  bool sized = fstat(fd, &st) == 0 && (st.st_uid == geteuid() || st.st_uid == owner) &&
               (st.st_mode & 0777 & ~mode) == 0;
  if (sized && st.st_size == 0) sized = ftruncate(fd, static_cast<off_t>(size)) == 0 && fstat(fd, &st) == 0;
  void* data = MAP_FAILED;
  if (sized && st.st_size == static_cast<off_t>(size))
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TSharedSegment>(new TSharedSegment(name, fd, data, size));
}

TSharedSegment::~TSharedSegment() {
  munmap(FData, FSize);
  // Only the last user gets the exclusive flock.
  if (flock(FHandle, LOCK_EX | LOCK_NB) == 0) shm_unlink(FName.c_str());
  close(FHandle);
}

void WaitOnWord(uint32_t* word, uint32_t expected, uint32_t microseconds) {
  const timespec timeout{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
  Futex(word, FUTEX_WAIT, expected, &timeout);
}

bool SpinOnWord(uint32_t* word, uint32_t expected, uint32_t microseconds) {
  std::atomic_ref<uint32_t> value(*word);
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    // The clock is looked at every few rounds only: it costs more than a look at the word.
    for (int round = 0; round < 16; ++round) {
      if (value.load(std::memory_order_acquire) != expected) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= end) return value.load(std::memory_order_acquire) != expected;
  }
}

void WakeWord(uint32_t* word, bool all) { Futex(word, FUTEX_WAKE, all ? INT_MAX : 1, nullptr); }

}  // namespace rtl
