/*
 * Maps a stretch of an open file read-only with mmap and releases it with the object.
 */
#include "rtl/file/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"

namespace rtl {

int64_t FileMappingGranularity() { return sysconf(_SC_PAGESIZE); }

TFileMapping::TFileMapping(const TFileHandle& file, int64_t offset, int64_t size) : FSize(size) {
  void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, file.FFd, offset);
  // Throwing here skips the destructor, so munmap never sees MAP_FAILED; a size of 0 also ends
  // here (EINVAL).
  if (data == MAP_FAILED) RaiseLastOSError(errno, file.FileName());
  FData = static_cast<const uint8_t*>(data);
}

TFileMapping::~TFileMapping() { munmap(const_cast<uint8_t*>(FData), static_cast<std::size_t>(FSize)); }

}  // namespace rtl
