/*
 * Hands out session numbers by byte locks on a small direct-access internal file. CreateFile
 * builds the file and closes it again; OpenFile must then come before Connect, Disconnect or
 * IsAnySessionConnected, which work on the open file. The lock itself is the only record of a
 * taken slot.
 */
#include "engine/storage/internal/active_session_file.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/storage/page/disk_page_manager.h"
#include "rtl/base/assert.h"

namespace adl {
namespace {

constexpr uint16_t SessionSlotsPageType = 6;

}  // namespace

TADLActiveSessionFile::TADLActiveSessionFile(TADLDiskPageManager* pageManager, const TADLLockParams& aLockParams)
    : LPageManager(pageManager), FLockParams(aLockParams) {}

TADLActiveSessionFile::~TADLActiveSessionFile() { CloseFile(); }

TADLInternalDBFile& TADLActiveSessionFile::OpenHandle() const {
  ADL_ASSERT(FHandle != nullptr);
  return *FHandle;
}

uint32_t TADLActiveSessionFile::MaxSessionCount() const { return LPageManager->DBHeader().MaxSessionCount; }

int32_t TADLActiveSessionFile::CreateFile(uint32_t aMaxSessionCount) {
  CloseFile();
  FHandle = std::make_unique<TADLInternalDBFile>(LPageManager, SessionSlotsPageType, -1, true, false, nullptr);
  FHandle->CreateFile(aMaxSessionCount, 0, dbstNone, 0);
  const int32_t startPageNo = FHandle->StartPageNo();
  CloseFile();
  return startPageNo;
}

void TADLActiveSessionFile::OpenFile(int32_t aStartPageNo) {
  CloseFile();
  FHandle = std::make_unique<TADLInternalDBFile>(LPageManager, SessionSlotsPageType, -1, true, false, nullptr);
  FHandle->OpenFile(aStartPageNo);
  // Loads the page list and the size, without which LockByte would refuse every slot.
  FHandle->ReadFile(0, dbstNone, 0);
}

void TADLActiveSessionFile::CloseFile() { FHandle.reset(); }

// Tries the slots from 0 up: with 0 and 1 locked it returns 2. The file must hold at least
// MaxSessionCount bytes, or LockByte raises 10655 before 10842 is reached.
int32_t TADLActiveSessionFile::Connect() {
  const uint32_t maxSessionCount = MaxSessionCount();
  for (uint32_t slot = 0; slot < maxSessionCount; ++slot)
    if (OpenHandle().LockByte(static_cast<int32_t>(slot))) return static_cast<int32_t>(slot);
  throw EADLException(10842, msg::SMaxSessionsExceeded, {int64_t{maxSessionCount}});
}

void TADLActiveSessionFile::Disconnect(int32_t sessionID) {
  if (!OpenHandle().UnlockByte(sessionID)) throw EADLException(20095, msg::SCannotDisconnectSession);
}

// A MaxSessionCount of 0 raises 10729.
bool TADLActiveSessionFile::IsAnySessionConnected() {
  return OpenHandle().IsRegionLocked(0, static_cast<int32_t>(MaxSessionCount()));
}

}  // namespace adl
