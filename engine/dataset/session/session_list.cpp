/*
 * Keeps the process's sessions in a list that each session joins and leaves by itself, and finds
 * them by name, index or current manager. CreateSessionList must run before any session is made,
 * and FreeSessionList destroys those left. The list mutex guards the vector and is separate from
 * the session lock, which serialises activation and database work.
 */
#include "engine/dataset/session/session_list.h"

#include <algorithm>
#include <memory>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_component_manager.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

std::unique_ptr<TADLSessionList> SessionList;

}  // namespace

TADLSessionList::TADLSessionList() = default;

TADLSessionList::~TADLSessionList() {
  // Each delete below calls RemoveSession, which locks FSync again on this thread; that works only
  // because the mutex is recursive.
  std::lock_guard lock(FSync);
  // Each session leaves the list in its destructor.
  while (!FSessions.empty()) delete FSessions.back();
}

void TADLSessionList::AddSession(TADLSession* session) {
  std::lock_guard lock(FSync);
  if (FSessions.empty()) {
    session->SetDefault();
    FDefaultSession = session;
  }
  FSessions.push_back(session);
}

void TADLSessionList::RemoveSession(TADLSession* session) {
  std::lock_guard lock(FSync);
  auto found = std::find(FSessions.begin(), FSessions.end(), session);
  if (found != FSessions.end()) FSessions.erase(found);
  // No other session is promoted, so DefaultSession gives null from here on unless a session is
  // added to an empty list.
  if (FDefaultSession == session) FDefaultSession = nullptr;
}

TADLSession* TADLSessionList::FindSession(std::string_view sessionName) {
  if (sessionName.empty()) return FDefaultSession;
  std::lock_guard lock(FSync);
  for (TADLSession* session : FSessions) {
    if (rtl::AnsiCompareText(session->SessionName(), sessionName) == 0) return session;
  }
  return nullptr;
}

TADLSession* TADLSessionList::GetSessionByName(std::string_view sessionName) {
  TADLSession* session = FindSession(sessionName);
  if (session == nullptr) throw EADLException(20002, msg::SInvalidSessionName, {rtl::AnsiToWide(sessionName)});
  return session;
}

TADLSession* TADLSessionList::GetSession(int32_t index) {
  std::lock_guard lock(FSync);
  return FSessions.at(static_cast<size_t>(index));
}

int32_t TADLSessionList::Count() {
  std::lock_guard lock(FSync);
  return static_cast<int32_t>(FSessions.size());
}

void TADLSessionList::GetSessionNames(rtl::TStrings& list) {
  list.Update([&] {
    list.Clear();
    std::lock_guard lock(FSync);
    for (TADLSession* session : FSessions) list.Add(rtl::AnsiToWide(session->SessionName()));
  });
}

TADLSession* TADLSessionList::OpenSession(std::string_view sessionName) {
  TADLSession* session = FindSession(sessionName);
  if (session == nullptr) {
    // The constructor already lists the session. Until the name is accepted the unique_ptr owns
    // it, so a refused name destroys it and its destructor takes it off the list.
    auto created = std::make_unique<TADLSession>(nullptr);
    created->SetSessionName(sessionName);
    session = created.release();
  }
  session->SetActive(true);
  return session;
}

TADLSession* TADLSessionList::CurrentSession() {
  std::lock_guard lock(FSync);
  TADLSessionComponentManager* current = CurrentSessionComponentManager();
  if (current == nullptr) return nullptr;
  for (TADLSession* session : FSessions) {
    if (session->HandleIfActive() == current) return session;
  }
  return nullptr;
}

void TADLSessionList::SetCurrentSession(TADLSession* session) {
  // Handle activates an inactive session first, so this can throw whatever activation throws.
  SetCurrentSessionComponentManager(session->Handle());
}

TADLSessionList* Sessions() { return SessionList.get(); }

TADLSessionList& RequiredSessions() {
  if (!SessionList) throw EADLException(20007, msg::SEngineNotInitialized);
  return *SessionList;
}

TADLSession* DefaultSession() { return SessionList ? SessionList->DefaultSession() : nullptr; }

void CreateSessionList() {
  // Stored before the session is made, because the session's constructor fetches the list through
  // RequiredSessions.
  SessionList = std::make_unique<TADLSessionList>();
  auto defaultSession = std::make_unique<TADLSession>(nullptr);
  defaultSession->SetName(u"Default");
  defaultSession->SetSessionName("Default");
  defaultSession.release();  // the list frees it
}

// Sessions() already gives nullptr while the sessions are destroyed; they reach the list through
// their own FList pointer, which stays valid until its destructor ends.
void FreeSessionList() {
  // The list's destructor frees the sessions, which look for it no more.
  std::unique_ptr<TADLSessionList> list = std::move(SessionList);
  list.reset();
}

}  // namespace adl
