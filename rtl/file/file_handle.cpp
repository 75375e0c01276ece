#include "rtl/file/file_handle.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"

namespace rtl {

// A byte range a handle holds locked. Outside the anonymous namespace: the
// handles' shared state (TFileHandle::SharedFile) keeps a list of them.
struct LockedRange {
  const TFileHandle* Owner;
  int64_t Offset;
  int64_t Count;
};

namespace {

// The share records: an open holds an OFD read lock on the byte of each
// access it has and of each access it denies. Two opens conflict when one
// has an access the other denies, so an open checks the deny byte of each of
// its accesses and the access byte of each of its denials for locks of other
// opens. Read locks only: any descriptor open for reading can take them.
constexpr int64_t kShareRecords = kMaxLockOffset;
constexpr int64_t kHasRead = kShareRecords + 0;
constexpr int64_t kHasWrite = kShareRecords + 1;
constexpr int64_t kDeniesRead = kShareRecords + 2;
constexpr int64_t kDeniesWrite = kShareRecords + 3;
constexpr int64_t kShareRecordCount = 4;

bool Overlaps(const LockedRange& r, int64_t offset, int64_t count) {
  return r.Offset < offset + count && offset < r.Offset + r.Count;
}

// The range owner locked with exactly these bounds.
std::vector<LockedRange>::iterator FindRange(std::vector<LockedRange>& ranges, const TFileHandle* owner,
                                             int64_t offset, int64_t count) {
  return std::find_if(ranges.begin(), ranges.end(), [&](const LockedRange& r) {
    return r.Owner == owner && r.Offset == offset && r.Count == count;
  });
}

int OfdLock(int fd, int command, short type, int64_t offset, int64_t count, short* holder) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = count;
  int r;
  do {
    r = fcntl(fd, command, &fl);
  } while (r < 0 && errno == EINTR);
  if (holder != nullptr) *holder = fl.l_type;
  return r;
}

// Whether an open file description other than fd's holds a lock on the range.
bool OthersHold(int fd, int64_t offset, int64_t count) {
  short holder = F_UNLCK;
  if (OfdLock(fd, F_OFD_GETLK, F_WRLCK, offset, count, &holder) < 0) RaiseLastOSError(errno);
  return holder != F_UNLCK;
}

int OpenDescriptor(const std::string& name, int flags) {
  int fd;
  do {
    fd = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Serialises share checks between opens of one file, in this process or
// another, so that two opens racing each other cannot both miss the other.
class ShareCheckGuard {
public:
  explicit ShareCheckGuard(int fd) : FFd(fd) {
    int r;
    do {
      r = flock(FFd, LOCK_EX);
    } while (r < 0 && errno == EINTR);
    if (r < 0) RaiseLastOSError(errno);
  }
  ~ShareCheckGuard() { flock(FFd, LOCK_UN); }
  ShareCheckGuard(const ShareCheckGuard&) = delete;
  ShareCheckGuard& operator=(const ShareCheckGuard&) = delete;

private:
  int FFd;
};

// Records this open's access and denials on fd; false, with nothing recorded,
// when another open conflicts with them.
bool TakeShareRecords(int fd, TFileAccess access, TFileShare share) {
  const bool reads = access != faWrite;
  const bool writes = access != faRead;
  const bool deniesRead = share == fsExclusive || share == fsDenyRead;
  const bool deniesWrite = share == fsExclusive || share == fsDenyWrite;
  const std::pair<bool, int64_t> records[] = {{reads, kHasRead},
                                              {writes, kHasWrite},
                                              {deniesRead, kDeniesRead},
                                              {deniesWrite, kDeniesWrite}};
  ShareCheckGuard guard(fd);
  const bool conflict =
      (reads && OthersHold(fd, kDeniesRead, 1)) || (writes && OthersHold(fd, kDeniesWrite, 1)) ||
      (deniesRead && OthersHold(fd, kHasRead, 1)) || (deniesWrite && OthersHold(fd, kHasWrite, 1));
  if (conflict) return false;
  for (const auto& [held, offset] : records) {
    if (held && OfdLock(fd, F_OFD_SETLK, F_RDLCK, offset, 1, nullptr) < 0) RaiseLastOSError(errno);
  }
  return true;
}

}  // namespace

struct TFileHandle::SharedFile {
  std::pair<dev_t, ino_t> Key;
  std::mutex Mutex;
  std::vector<TFileHandle*> Handles;
  std::vector<LockedRange> Ranges;
};

// Every open handle by file. Lock order: the registry's mutex before a file's.
struct FileRegistry {
  std::mutex Mutex;
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<TFileHandle::SharedFile>> Files;

  static FileRegistry& Instance() {
    static FileRegistry* registry = [] {
      pthread_atfork(&Prepare, &Resume, &ForgetInherited);
      return new FileRegistry;  // lives as long as the process: fork handlers use it
    }();
    return *registry;
  }

  std::shared_ptr<TFileHandle::SharedFile> Attach(TFileHandle* handle, const struct stat& st) {
    std::lock_guard lock(Mutex);
    auto& slot = Files[{st.st_dev, st.st_ino}];
    std::shared_ptr<TFileHandle::SharedFile> file = slot.lock();
    if (!file) {
      file = std::make_shared<TFileHandle::SharedFile>();
      file->Key = {st.st_dev, st.st_ino};
      slot = file;
    }
    std::lock_guard fileLock(file->Mutex);
    file->Handles.push_back(handle);
    return file;
  }

  // Forgets the handle and its ranges; its descriptors are closed in the same
  // step so that no other handle sees the ranges free while the kernel still
  // holds them. Returns the errno of a failed close, else 0.
  int Detach(TFileHandle* handle) {
    std::lock_guard lock(Mutex);
    std::shared_ptr<TFileHandle::SharedFile> file = std::move(handle->FShared);
    int error;
    {
      std::lock_guard fileLock(file->Mutex);
      std::erase(file->Handles, handle);
      std::erase_if(file->Ranges, [&](const LockedRange& r) { return r.Owner == handle; });
      error = handle->CloseDescriptors();
    }
    if (file.use_count() == 1) Files.erase(file->Key);
    return error;
  }

  // Fork handlers: the child must not keep the parent's open file
  // descriptions (their locks would outlive the parent's handles), so it
  // closes its copies; its handle objects stay, closed.
  template <typename F>
  void ForEachFile(F f) {
    for (auto& [key, weak] : Files) {
      if (std::shared_ptr<TFileHandle::SharedFile> file = weak.lock()) f(*file);
    }
  }
  static void Prepare() {
    FileRegistry& r = Instance();
    r.Mutex.lock();
    r.ForEachFile([](TFileHandle::SharedFile& file) { file.Mutex.lock(); });
  }
  static void Resume() {
    FileRegistry& r = Instance();
    r.ForEachFile([](TFileHandle::SharedFile& file) { file.Mutex.unlock(); });
    r.Mutex.unlock();
  }
  static void ForgetInherited() {
    FileRegistry& r = Instance();
    r.ForEachFile([](TFileHandle::SharedFile& file) {
      for (TFileHandle* handle : file.Handles) handle->CloseDescriptors();
      file.Ranges.clear();
      file.Mutex.unlock();
    });
    r.Mutex.unlock();
  }
};

TFileMode FileModeFromOpenMode(uint16_t mode) {
  TFileMode result;
  const unsigned shareBits = (mode & 0xF0u) >> 4;
  static constexpr TFileShare kShares[] = {fsExclusive, fsExclusive, fsDenyWrite, fsDenyRead,
                                           fsDenyNone};
  if (shareBits >= std::size(kShares)) RaiseLastOSError(EINVAL, u"Unknown share mode");
  result.Share = kShares[shareBits];
  if ((mode & fmCreate) == fmCreate) {
    result.Access = faReadWrite;
    result.Creation = fcCreateAlways;
    return result;
  }
  static constexpr TFileAccess kAccesses[] = {faRead, faWrite, faReadWrite};
  const unsigned accessBits = mode & 0x03u;
  if (accessBits >= std::size(kAccesses)) RaiseLastOSError(EINVAL, u"Unknown access mode");
  result.Access = kAccesses[accessBits];
  return result;
}

TFileHandle::TFileHandle(std::u16string_view fileName, const TFileMode& mode)
    : FFileName(fileName), FAccess(mode.Access) {
  const std::string osName = WideToUtf8(fileName);
  // Share records need read access, so even a write-only handle reads
  // underneath; Read refuses it all the same.
  int flags = mode.Access == faRead ? O_RDONLY : O_RDWR;
  if (mode.Creation == fcCreateAlways) flags |= O_CREAT;
  if (mode.Creation == fcCreateNew) flags |= O_CREAT | O_EXCL;
  FFd = OpenDescriptor(osName, flags);
  if (FFd < 0) RaiseLastOSError(errno, QuotedFileName(fileName));
  OnFailure(
      [&] {
        struct stat st {};
        if (fstat(FFd, &st) < 0) RaiseLastOSError(errno, QuotedFileName(fileName));
        if (S_ISDIR(st.st_mode)) RaiseLastOSError(EISDIR, QuotedFileName(fileName));
        if (mode.Access != faRead) {
          FLockFd = FFd;
        } else if (mode.ByteLocks) {
          FLockFd = OpenDescriptor(osName, O_RDWR);
          struct stat lockSt {};
          if (FLockFd < 0 || fstat(FLockFd, &lockSt) < 0) {
            RaiseLastOSError(errno,
                             QuotedFileName(fileName) +
                                 u" can only be read by this process, so it cannot take the byte locks "
                                 u"that shared use of the file needs");
          }
          if (lockSt.st_dev != st.st_dev || lockSt.st_ino != st.st_ino) {
            RaiseLastOSError(ESTALE, QuotedFileName(fileName) + u" was replaced while it was being opened");
          }
        }
        if (!TakeShareRecords(FFd, mode.Access, mode.Share)) {
          RaiseLastOSError(
              EBUSY, QuotedFileName(fileName) + u" is in use and its share mode does not allow this open");
        }
        if (mode.Creation == fcCreateAlways && st.st_size > 0 && ftruncate(FFd, 0) < 0) {
          RaiseLastOSError(errno, QuotedFileName(fileName));
        }
        FShared = FileRegistry::Instance().Attach(this, st);
      },
      [&] { CloseDescriptors(); });
}

TFileHandle::~TFileHandle() {
  if (FShared) FileRegistry::Instance().Detach(this);
}

// close() releases the descriptor even when it reports a failure, so it is
// never retried.
int TFileHandle::CloseDescriptors() {
  int error = 0;
  for (int fd : {FLockFd != FFd ? FLockFd : -1, FFd}) {
    if (fd >= 0 && close(fd) < 0 && error == 0 && errno != EINTR) error = errno;
  }
  FFd = -1;
  FLockFd = -1;
  return error;
}

void TFileHandle::Close() {
  if (!FShared) return;
  if (int error = FileRegistry::Instance().Detach(this)) RaiseLastOSError(error, QuotedFileName(FFileName));
}

void TFileHandle::RequireOpen() const {
  if (FFd < 0) RaiseLastOSError(EBADF, QuotedFileName(FFileName));
}

void TFileHandle::RequireAccess(bool writing) const {
  RequireOpen();
  if (FAccess == (writing ? faRead : faWrite)) {
    RaiseLastOSError(EBADF, QuotedFileName(FFileName) + (writing ? u" is open for reading only"
                                                         : u" is open for writing only"));
  }
}

int64_t TFileHandle::Transfer(bool writing, char* buffer, int64_t count, int64_t offset) {
  RequireAccess(writing);
  if (count < 0 || offset < 0) RaiseLastOSError(EINVAL, QuotedFileName(FFileName));
  int64_t done = 0;
  while (done < count) {
    auto left = static_cast<size_t>(count - done);
    ssize_t n = writing ? pwrite(FFd, buffer + done, left, offset + done)
                        : pread(FFd, buffer + done, left, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno, QuotedFileName(FFileName));
    }
    if (n == 0) {
      if (writing) RaiseLastOSError(EIO, QuotedFileName(FFileName));
      break;  // end of file
    }
    done += n;
  }
  return done;
}

int64_t TFileHandle::Read(void* buffer, int64_t count, int64_t offset) {
  return Transfer(false, static_cast<char*>(buffer), count, offset);
}

int64_t TFileHandle::Write(const void* buffer, int64_t count, int64_t offset) {
  // Transfer only reads from the buffer when writing.
  return Transfer(true, const_cast<char*>(static_cast<const char*>(buffer)), count, offset);
}

int64_t TFileHandle::WriteGathered(std::span<const std::span<const uint8_t>> pieces, int64_t offset) {
  if (pieces.size() == 1) return Write(pieces[0].data(), static_cast<int64_t>(pieces[0].size()), offset);
  RequireAccess(true);
  if (offset < 0) RaiseLastOSError(EINVAL, QuotedFileName(FFileName));
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  int64_t total = 0;
  for (const std::span<const uint8_t> piece : pieces) {
    if (piece.empty()) continue;
    // pwritev only reads from the buffers.
    vectors.push_back({const_cast<uint8_t*>(piece.data()), piece.size()});
    total += static_cast<int64_t>(piece.size());
  }
  int64_t done = 0;
  std::size_t first = 0;
  while (first < vectors.size()) {
    const auto count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
    const ssize_t n = pwritev(FFd, vectors.data() + first, count, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError(errno, QuotedFileName(FFileName));
    }
    if (n == 0) RaiseLastOSError(EIO, QuotedFileName(FFileName));
    done += n;
    // A partial write goes on from the first byte not written.
    auto left = static_cast<std::size_t>(n);
    while (first < vectors.size() && left >= vectors[first].iov_len) left -= vectors[first++].iov_len;
    if (left > 0) {
      vectors[first].iov_base = static_cast<uint8_t*>(vectors[first].iov_base) + left;
      vectors[first].iov_len -= left;
    }
  }
  return total;
}

int64_t TFileHandle::Size() const {
  RequireOpen();
  struct stat st {};
  if (fstat(FFd, &st) < 0) RaiseLastOSError(errno, QuotedFileName(FFileName));
  return st.st_size;
}

void TFileHandle::SetSize(int64_t newSize) {
  RequireAccess(true);
  if (newSize < 0) RaiseLastOSError(EINVAL, QuotedFileName(FFileName));
  int r;
  do {
    r = ftruncate(FFd, newSize);
  } while (r < 0 && errno == EINTR);
  if (r < 0) RaiseLastOSError(errno, QuotedFileName(FFileName));
}

void TFileHandle::Reserve(int64_t newSize) {
  RequireAccess(true);
  const int64_t size = Size();
  if (newSize <= size) return;
  // posix_fallocate answers the error instead of setting errno; where the
  // file system cannot reserve, it writes the zeros itself.
  int r;
  do {
    r = posix_fallocate(FFd, size, newSize - size);
  } while (r == EINTR);
  if (r != 0) RaiseLastOSError(r, QuotedFileName(FFileName));
}

void TFileHandle::Flush() {
  RequireOpen();
  if (fsync(FFd) < 0) RaiseLastOSError(errno, QuotedFileName(FFileName));
}

void TFileHandle::CheckLockRange(int64_t offset, int64_t count) const {
  RequireOpen();
  if (offset < 0 || count <= 0 || offset > kMaxLockOffset - count) {
    RaiseLastOSError(EINVAL, u"Invalid lock range on " + QuotedFileName(FFileName));
  }
  if (FLockFd < 0) {
    RaiseLastOSError(EBADF, QuotedFileName(FFileName) + u" was opened for reading without byte locks");
  }
}

bool TFileHandle::LockFile(int64_t offset, int64_t count) {
  CheckLockRange(offset, count);
  std::lock_guard lock(FShared->Mutex);
  // The kernel lets one open file description lock a range twice; the
  // platform refuses that, so ranges of this process are checked here first.
  for (const LockedRange& r : FShared->Ranges) {
    if (Overlaps(r, offset, count)) return false;
  }
  if (OfdLock(FLockFd, F_OFD_SETLK, F_WRLCK, offset, count, nullptr) < 0) {
    if (errno == EAGAIN || errno == EACCES) return false;
    RaiseLastOSError(errno, QuotedFileName(FFileName));
  }
  FShared->Ranges.push_back({this, offset, count});
  return true;
}

bool TFileHandle::WaitLockFile(int64_t offset, int64_t count) {
  CheckLockRange(offset, count);
  {
    std::lock_guard lock(FShared->Mutex);
    for (const LockedRange& r : FShared->Ranges) {
      if (Overlaps(r, offset, count)) return false;
    }
    // Recorded before the wait: another thread locking through this handle
    // would share the system's grant, so it must find the range taken.
    FShared->Ranges.push_back({this, offset, count});
  }
  if (OfdLock(FLockFd, F_OFD_SETLKW, F_WRLCK, offset, count, nullptr) < 0) {
    const int error = errno;
    {
      std::lock_guard lock(FShared->Mutex);
      auto it = FindRange(FShared->Ranges, this, offset, count);
      if (it != FShared->Ranges.end()) FShared->Ranges.erase(it);
    }
    RaiseLastOSError(error, QuotedFileName(FFileName));
  }
  return true;
}

bool TFileHandle::UnlockFile(int64_t offset, int64_t count) {
  CheckLockRange(offset, count);
  std::lock_guard lock(FShared->Mutex);
  auto it = FindRange(FShared->Ranges, this, offset, count);
  if (it == FShared->Ranges.end()) return false;
  if (OfdLock(FLockFd, F_OFD_SETLK, F_UNLCK, offset, count, nullptr) < 0) {
    RaiseLastOSError(errno, QuotedFileName(FFileName));
  }
  FShared->Ranges.erase(it);
  return true;
}

bool TFileHandle::UnlockFileRanges(int64_t offset, int64_t count) {
  CheckLockRange(offset, count);
  std::lock_guard lock(FShared->Mutex);
  const auto inside = [&](const LockedRange& r) { return r.Owner == this && Overlaps(r, offset, count); };
  bool any = false;
  for (const LockedRange& r : FShared->Ranges) {
    if (!inside(r)) continue;
    if (r.Offset < offset || r.Offset + r.Count > offset + count) return false;
    any = true;
  }
  if (!any) return false;
  if (OfdLock(FLockFd, F_OFD_SETLK, F_UNLCK, offset, count, nullptr) < 0) {
    RaiseLastOSError(errno, QuotedFileName(FFileName));
  }
  std::erase_if(FShared->Ranges, inside);
  return true;
}

bool TFileHandle::IsRangeLocked(int64_t offset, int64_t count) {
  CheckLockRange(offset, count);
  std::lock_guard lock(FShared->Mutex);
  for (const LockedRange& r : FShared->Ranges) {
    if (Overlaps(r, offset, count)) return true;
  }
  return OthersHold(FLockFd, offset, count);
}

bool IsFileInUse(std::u16string_view fileName) {
  // The link itself is what a delete or rename affects, so links are not followed.
  int fd = OpenDescriptor(WideToUtf8(fileName), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  return Finally([&] { return OthersHold(fd, kShareRecords, kShareRecordCount); }, [&] { close(fd); });
}

}  // namespace rtl
