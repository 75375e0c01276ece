// TADLActiveSessionFile: the session slots of a shared disk database, one
// byte per allowed session in a direct-access internal file (page type 6).
// A session takes the first slot byte it can lock and uses its number as
// its session id, so sessions of all processes get distinct ids below the
// header's MaxSessionCount. The byte values are never used; the locks are
// the handle's, so a process that ends or closes the file frees its slots.
//
// Lock attempts never wait. Not thread-safe: the disk database data calls
// it under its own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/sync/wait_timing.h"
#include "engine/storage/internal/internal_file.h"

namespace adl {

class TADLDiskPageManager;

class TADLActiveSessionFile {
public:
  TADLActiveSessionFile(TADLDiskPageManager* pageManager, const TADLLockParams& aLockParams);
  ~TADLActiveSessionFile();

  // nullptr while no file is open.
  TADLInternalDBFile* Handle() const { return FHandle.get(); }
  const TADLLockParams& LockParams() const { return FLockParams; }

  // A new slot file of aMaxSessionCount bytes; returns its first page and
  // leaves no file open.
  int32_t CreateFile(uint32_t aMaxSessionCount);
  void OpenFile(int32_t aStartPageNo);
  void CloseFile();
  // The lowest slot this handle could lock; 10842 when every slot is taken.
  int32_t Connect();
  // 20095 when the slot's lock cannot be released.
  void Disconnect(int32_t sessionID);
  bool IsAnySessionConnected();

private:
  TADLInternalDBFile& OpenHandle() const;
  uint32_t MaxSessionCount() const;

  TADLDiskPageManager* LPageManager;
  std::unique_ptr<TADLInternalDBFile> FHandle;
  TADLLockParams FLockParams;
};

}  // namespace adl
