// The kinds of table lock and the records the table lock manager keeps per
// table, per session and per session's transaction, with the three calls by
// which it asks a database's table lock file to grant and release locks
// against other processes sharing the file.
//
// A session entry (TADLSessionLockInfo) is what those calls receive: the
// lock file reads it (session, kind asked for or released, the session's
// counts, the record of its ltU, and the start of its wait, from which it
// derives the request's wait level) and never changes it.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/record/record_id.h"

namespace adl {

// In this order (the lock file numbers its slots by it).
enum TADLLockType : uint8_t {
  ltIS,   // a cursor of the session has the table open; counted per open
  ltS,    // a read outside a transaction; counted
  ltIRW,  // the table is used inside a transaction; one session at a time
  ltRW,   // a write outside a transaction, or a commit; one session at a time
  ltU,    // a record is edited or deleted; one record per session
  ltX     // exclusive use of the table
};

// The lock table: holders of the single-holder kinds (-1 none) and the
// numbers of granted counted locks of all sessions.
struct TADLTableLockInfo {
  int32_t LockXSessionID = -1;
  int32_t LockIRWSessionID = -1;
  int32_t LockRWSessionID = -1;
  uint32_t NumLockIS = 0;
  uint32_t NumLockS = 0;
  uint32_t NumLockU = 0;
};

// One session's locks on one table, and its current request.
struct TADLSessionLockInfo {
  int32_t SessionID = 0;
  uint32_t NumLocksIS = 0;
  uint32_t NumLocksS = 0;
  uint32_t NumLocksIRW = 0;
  TADLRecordID LockedRecordID;  // the record of its ltU
  uint32_t WaitTime = 0;        // tick at which the current wait began
  TADLLockType WaitLockType = ltIS;  // the kind requested or being released
  bool IsWaiting = false;
  bool LockX = false;
  bool LockRW = false;
  bool LockU = false;
  // Further grants of the RW the session holds (an operation under a
  // statement's lock): each release of one gives back only that grant.
  uint32_t NestedRW = 0;
  // Set while a release of RW gives up the session's last IRW with it (a
  // transaction's end): the lock file lets go of both bytes at once.
  bool WithIRW = false;
};

// The kinds a session's transaction keeps on a table until it ends.
struct TADLTransactionLockInfo {
  int32_t SessionID = 0;
  bool IS = false;
  bool S = false;
  bool IRW = false;
  bool RW = false;
};

// Grants the entry's WaitLockType in the lock file; false leaves the
// request waiting.
using TADLLockTableInFileServer = std::function<bool(const TADLSessionLockInfo&)>;
// Releases the entry's WaitLockType in the lock file; the answer is not used.
using TADLUnlockTableInFileServer = std::function<bool(const TADLSessionLockInfo&)>;
// Withdraws the entry's given-up wait from the lock file.
using TADLClearWaitLevelInFileServer = std::function<void(const TADLSessionLockInfo&)>;

}  // namespace adl
