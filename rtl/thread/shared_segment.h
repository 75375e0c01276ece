// A small named memory segment that processes map together, and sleeping
// on a 32-bit word inside it until another process changes it.
//
// TSharedSegment::Open creates the segment on first use (zero-filled, with
// the permission bits asked for, whatever the umask) or maps the existing
// one. Every process that maps it holds a shared flock on it; the process
// that unmaps it last (it gets the exclusive flock) removes the name. A
// process that opened the name just before that removal sees its segment
// unlinked once it holds its flock and opens the name again, so that
// processes meet in one segment except for that short window; users of a
// segment must therefore treat its content as a hint that may be missing,
// never as the only record of anything.
//
// WaitOnWord/WakeWord work across processes on words of a shared mapping
// (and between threads of one process); the word is otherwise accessed
// through std::atomic_ref.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rtl {

class TSharedSegment {
public:
  // nullptr when the system refuses (no shared memory, no permission) or
  // an existing segment of that name has another size. An existing segment
  // is used only when this process's user or `owner` owns it and it grants
  // nobody more than `mode`: anyone may put a name there first, and what a
  // stranger's segment says must not steer this process.
  static std::unique_ptr<TSharedSegment> Open(const std::string& name, std::size_t size, uint32_t mode,
                                              uint32_t owner);
  ~TSharedSegment();
  TSharedSegment(const TSharedSegment&) = delete;
  TSharedSegment& operator=(const TSharedSegment&) = delete;

  void* Data() const { return FData; }
  std::size_t Size() const { return FSize; }
  const std::string& Name() const { return FName; }

private:
  TSharedSegment(std::string name, int fd, void* data, std::size_t size)
      : FName(std::move(name)), FHandle(fd), FData(data), FSize(size) {}

  std::string FName;
  int FHandle;
  void* FData;
  std::size_t FSize;
};

// Sleeps while word holds expected, at most microseconds; returns at once
// when it holds something else. Wakes may be spurious: callers look again.
void WaitOnWord(uint32_t* word, uint32_t expected, uint32_t microseconds);
// Watches word without sleeping while it holds expected, at most
// microseconds; true when it changed. For waits that a running holder ends
// sooner than a sleeper could be woken and scheduled again.
bool SpinOnWord(uint32_t* word, uint32_t expected, uint32_t microseconds);
// Wakes every process and thread sleeping on word, or one of them.
void WakeWord(uint32_t* word, bool all);

}  // namespace rtl
