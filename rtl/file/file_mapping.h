// TFileMapping: a read-only view of Size bytes of an open file from Offset (a
// multiple of the page size), shared with the file: what is written to the
// file later, in this range, shows through the view. A byte of the view past
// the file's end must not be read (the system faults), so a view may be made
// larger than the file and read only as far as the file holds. Unmapped when
// the object goes; the file handle must outlive it. Raises EOSError when the
// system refuses the view. Reading from several threads is safe.
#pragma once

#include <cstdint>

namespace rtl {

class TFileHandle;

// The size view offsets are multiples of.
int64_t FileMappingGranularity();

class TFileMapping {
public:
  TFileMapping(const TFileHandle& file, int64_t offset, int64_t size);
  ~TFileMapping();
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;

  const uint8_t* Data() const { return FData; }
  int64_t Size() const { return FSize; }

private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
};

}  // namespace rtl
