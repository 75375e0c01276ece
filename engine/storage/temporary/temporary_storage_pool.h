// TADLTemporaryStoragePool: memory that one query result leaves for the
// next, kept by the temporary database for as long as it lives (sessions
// connect to it only while a statement runs, so it outlives them).
//
// A result's index pages and the key array its sort index is built from
// are made and dropped with every statement; taken fresh each time, their
// memory is faulted in page by page again once the heap has been trimmed.
// The pool keeps what the last results gave back: index page buffers up to
// MaxPages of them, one key array up to MaxKeyBytes and one BLOB file's
// first chunk, so one large result does not pin its memory. What it hands
// out is zeroed, as fresh memory is.
// Everything goes with the pool (or Clear).
//
// Thread-safe: the sessions of the process share the temporary database.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/stream/temporary_stream.h"
#include "engine/core/system/memory_manager.h"

namespace adl {

class TADLTemporaryStoragePool {
public:
  inline static constexpr std::size_t MaxPages = 512;
  inline static constexpr std::size_t MaxKeyBytes = std::size_t{2} << 20;

  // A zeroed buffer of pageSize bytes, a kept one when there is one of
  // that size.
  TADLMemoryBlock TakePage(int32_t pageSize);
  // Keeps the buffers of pageSize bytes while there is room; the rest are
  // freed.
  void GiveBackPages(std::vector<TADLMemoryBlock>& pages, int32_t pageSize) noexcept;

  // size bytes, in the kept array's memory when there is one; what a build
  // before left in them stays (a key build writes every byte of its keys).
  std::vector<uint8_t> TakeKeyBytes(std::size_t size);
  // Keeps bytes' memory when it is the larger array and within MaxKeyBytes.
  void GiveBackKeyBytes(std::vector<uint8_t>& bytes) noexcept;

  // An empty BLOB file, the kept one when there is one.
  std::unique_ptr<TADLTemporaryStream> TakeBLOBFile();
  // Keeps file (leaving file empty) when none is kept and it is in memory;
  // emptying it frees its memory beyond the first chunk (one huge page at
  // most). Otherwise file is freed.
  void GiveBackBLOBFile(std::unique_ptr<TADLTemporaryStream>& file) noexcept;

  // Frees everything kept.
  void Clear() noexcept;

  std::size_t KeptPageCount() const;
  std::size_t KeptKeyBytes() const;
  bool BLOBFileKept() const;

private:
  mutable std::mutex FMutex;
  int32_t FPageSize = 0;
  std::vector<TADLMemoryBlock> FPages;
  std::vector<uint8_t> FKeyBytes;
  std::unique_ptr<TADLTemporaryStream> FBLOBFile;
};

}  // namespace adl
