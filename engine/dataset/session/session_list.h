// TADLSessionList: the process's session components in creation order, the
// automatic session numbers taken, and the one session lock all sessions
// share (a re-entrant critical section: connecting, activation and the
// automatic numbers of every session run under it).
//
// The engine's start makes the list and the session "Default" (the first
// session, hence the default one); its stop frees the list, which frees
// every session left, the last first. The list itself is locked for each
// lookup, addition and removal. It does not own sessions that have an
// owner, except that it frees those still alive when it goes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "rtl/collections/bits.h"

namespace rtl {
class TStrings;
}

namespace adl {

class TADLSession;

class TADLSessionList {
public:
  TADLSessionList();
  ~TADLSessionList();
  TADLSessionList(const TADLSessionList&) = delete;
  TADLSessionList& operator=(const TADLSessionList&) = delete;

  // Called by the session's constructor and destructor. The first session
  // added becomes the default session.
  void AddSession(TADLSession* session);
  void RemoveSession(TADLSession* session);

  // '' gives the default session; else the first session of that name,
  // ignoring case; nullptr when none.
  TADLSession* FindSession(std::string_view sessionName);
  // FindSession, or EADLException 20002 "Invalid session name '%s'".
  TADLSession* GetSessionByName(std::string_view sessionName);
  TADLSession* GetSession(int32_t index);
  int32_t Count();
  void GetSessionNames(rtl::TStrings& list);
  // FindSession, else a new ownerless session of that name; activated.
  TADLSession* OpenSession(std::string_view sessionName);
  // The first session whose Handle is the current session component
  // manager; nullptr when none.
  TADLSession* CurrentSession();
  void SetCurrentSession(TADLSession* session);
  TADLSession* DefaultSession() const { return FDefaultSession; }

  // The session lock, shared by every session.
  TADLReadWriteThreadSyncBySingleCriticalSection& SessionSync() { return FSessionSync; }
  // Automatic session numbers taken; guarded by the session lock.
  rtl::TBits& SessionNumbers() { return FSessionNumbers; }

private:
  std::recursive_mutex FSync;
  std::vector<TADLSession*> FSessions;
  TADLSession* FDefaultSession = nullptr;
  rtl::TBits FSessionNumbers;
  TADLReadWriteThreadSyncBySingleCriticalSection FSessionSync;
};

// The list made by the engine's start; nullptr outside a start.
TADLSessionList* Sessions();
// Sessions(), or EADLException 20007 "Database Engine is not initialized".
TADLSessionList& RequiredSessions();
// The session "Default"; nullptr outside a start.
TADLSession* DefaultSession();

// The engine's start and stop (system/engine_init.h).
void CreateSessionList();
void FreeSessionList();

}  // namespace adl
