// One open of a file, with the original platform's sharing and byte-range
// locking on Linux. Several sessions in one process and several processes
// share one database file through these locks.
//
// Share modes: each open records the access it has and the access it denies
// others as open-file-description (OFD) read locks on reserved bytes far past
// any data, and checks the records of every other open. A conflicting open
// fails with EBUSY: an exclusive open fails while any other open of the file
// exists, in this process or another, and a deny-write open keeps writers out
// (and is refused while a writer has the file).
//
// Byte-range locks: LockFile takes an exclusive OFD write lock and never
// waits; it fails when any handle holds an overlapping range, in this process
// or another, this handle included. A lock ends with UnlockFile of the same
// range, with its handle (Close, destruction) or with the process. Handles are
// not inherited: a child made by fork starts without them. An in-process
// registry per file (device, inode) records the ranges by handle.
//
// Write locks need a descriptor open for writing. A handle opened for reading
// only takes its locks on a separate read-write descriptor when ByteLocks is
// asked for; when the process may only read the file that open fails with a
// clear EOSError.
//
// Failures raise EOSError with the OS error code. A handle may be used by
// several threads at once (positioned transfers, locks); Close must not race
// with other calls on the same handle.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace rtl {

enum TFileAccess { faRead, faWrite, faReadWrite };
// What the open denies to every other open of the file.
enum TFileShare { fsExclusive, fsDenyWrite, fsDenyRead, fsDenyNone };
enum TFileCreation {
  fcOpenExisting,  // fails when the file is missing
  fcCreateAlways,  // creates, or empties an existing file once the share check passed
  fcCreateNew,     // fails when the file exists
};

struct TFileMode {
  TFileAccess Access = faRead;
  TFileShare Share = fsDenyNone;
  TFileCreation Creation = fcOpenExisting;
  // The handle will take byte-range locks even when it only reads.
  bool ByteLocks = false;
};

// The platform's open-mode numbers.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;  // no sharing, as exclusive
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// fmCreate (with share bits) creates or empties the file for reading and
// writing; otherwise the low two bits give the access and bits 4..7 the share
// mode of an existing file. Unknown values raise EOSError (EINVAL).
TFileMode FileModeFromOpenMode(uint16_t mode);

// Byte-range locks must end at or below this offset; the share records lie
// above it.
constexpr int64_t kMaxLockOffset = INT64_MAX - 255;

class TFileHandle {
public:
  // File names go to the OS as UTF-8.
  TFileHandle(std::u16string_view fileName, const TFileMode& mode);
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  const std::u16string& FileName() const { return FFileName; }
  TFileAccess Access() const { return FAccess; }
  bool IsOpen() const { return FFd >= 0; }

  // Positioned transfers, looping until done: Read stops early only at the
  // end of the file and returns the bytes read; Write returns count.
  int64_t Read(void* buffer, int64_t count, int64_t offset);
  int64_t Write(const void* buffer, int64_t count, int64_t offset);
  // Writes the pieces back to back from offset, several to a system call,
  // looping until all are written; returns their total size.
  int64_t WriteGathered(std::span<const std::span<const uint8_t>> pieces, int64_t offset);
  int64_t Size() const;
  // Cuts or extends (with zeros) the file to newSize bytes.
  void SetSize(int64_t newSize);
  // Makes the file at least newSize bytes long with the space behind it
  // taken on the device, so that later writes below newSize find room; a
  // longer file stays as it is. ENOSPC when the device is full, EFBIG past
  // the process's file-size limit.
  void Reserve(int64_t newSize);
  // Flushes the file's data and metadata to the device.
  void Flush();

  // Exclusive and never waiting: false when any handle holds a byte of the range.
  bool LockFile(int64_t offset, int64_t count);
  // Exclusive, waiting in the system for as long as handles of other
  // processes hold a byte of the range; false at once when a handle of this
  // process holds one (the system would not make this handle wait for it).
  bool WaitLockFile(int64_t offset, int64_t count);
  // Releases a range this handle locked with exactly these bounds; false when
  // it holds no such range.
  bool UnlockFile(int64_t offset, int64_t count);
  // Releases every range this handle locked within the range, with one
  // system call; false, releasing nothing, when it holds none there or one
  // that reaches past it.
  bool UnlockFileRanges(int64_t offset, int64_t count);
  // Whether any handle, this one included, holds a byte of the range.
  bool IsRangeLocked(int64_t offset, int64_t count);

  // Releases the locks and closes; raises when the system reports a failure,
  // but the handle is closed in any case. The destructor closes silently.
  void Close();

private:
  friend struct FileRegistry;
  friend class TFileMapping;
  struct SharedFile;

  void RequireOpen() const;
  void RequireAccess(bool writing) const;
  int64_t Transfer(bool writing, char* buffer, int64_t count, int64_t offset);
  void CheckLockRange(int64_t offset, int64_t count) const;
  int CloseDescriptors();

  std::u16string FFileName;
  TFileAccess FAccess;
  int FFd = -1;
  // The descriptor byte locks go to: FFd when it is writable, else a second
  // read-write descriptor, -1 when neither exists.
  int FLockFd = -1;
  std::shared_ptr<SharedFile> FShared;
};

// Whether some handle, in this or another process, has the file open.
bool IsFileInUse(std::u16string_view fileName);

}  // namespace rtl
