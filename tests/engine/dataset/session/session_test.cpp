// Session components: finding sessions by name, the session lock shared by
// all sessions and nested per session, activation and the current session,
// opening databases for datasets with reference counts, and automatic
// session names.
#include "engine/dataset/session/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/dataset/database/database.h"
#include "engine/dataset/session/session_list.h"
#include "rtl/db/dataset/db_error.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::DatabaseErrorOf;
using test::RaisedBy;

// The sessions made here have no owner, so the returned pointer is the only thing that frees them
// when the test ends.
std::unique_ptr<TADLSession> NamedSession(const std::string& name) {
  auto session = std::make_unique<TADLSession>(nullptr);
  session->SetSessionName(name);
  return session;
}

TEST(SessionListTest, FindsSessionsByNameIgnoringCase) {
  TADLSessionList& sessions = RequiredSessions();
  auto other = NamedSession("Other");
  // The empty name finds the default session too, just as its own name does in any case.
  EXPECT_EQ(sessions.FindSession(""), DefaultSession());
  EXPECT_EQ(sessions.FindSession("default"), DefaultSession());
  EXPECT_EQ(sessions.FindSession("OTHER"), other.get());
  EXPECT_EQ(sessions.FindSession("Nope"), nullptr);
  // FindSession answers an unknown name with null, while GetSessionByName raises for it.
  const EADLException e = RaisedBy([&] { sessions.GetSessionByName("Nope"); });
  EXPECT_EQ(e.NativeError(), 20002);
  EXPECT_EQ(e.Message(), u"Invalid session name 'Nope' - Native error: 20002");
  // The duplicate check ignores case as well: "DEFAULT" collides with the existing "Default".
  EXPECT_EQ(DatabaseErrorOf([&] { other->SetSessionName("DEFAULT"); }), u"Duplicate session name 'DEFAULT'");
}

TEST(SessionListTest, OpenSessionMakesAnActiveSessionOnce) {
  TADLSessionList& sessions = RequiredSessions();
  // Counts are compared with this starting value because the list already holds at least the
  // default session.
  const int32_t count = sessions.Count();
  TADLSession* opened = sessions.OpenSession("Opened");
  EXPECT_TRUE(opened->Active());
  EXPECT_EQ(sessions.OpenSession("opened"), opened);
  EXPECT_EQ(sessions.Count(), count + 1);
  // The caller frees an ownerless session that OpenSession made, and its destructor takes it off
  // the list.
  delete opened;
  EXPECT_EQ(sessions.Count(), count);
}

TEST(SessionTest, ActivatingAnotherSessionActivatesDefaultFirstAndDeactivatingMakesItCurrentAgain) {
  TADLSessionList& sessions = RequiredSessions();
  // Closed first, so that finding it active below proves that opening the other session opened it.
  DefaultSession()->Close();
  auto other = NamedSession("Second");
  other->Open();
  EXPECT_TRUE(DefaultSession()->Active());
  EXPECT_NE(other->HandleIfActive(), DefaultSession()->HandleIfActive());
  other->LockSession(true);
  EXPECT_EQ(sessions.CurrentSession(), other.get());
  other->UnlockSession();
  other->Close();
  EXPECT_EQ(sessions.CurrentSession(), DefaultSession());
  // Open raises inside the lambda, and the local session is destroyed on the way out.
  EXPECT_EQ(DatabaseErrorOf([] { TADLSession unnamed(nullptr); unnamed.Open(); }), u"Session name missing");
}

TEST(SessionTest, NestedLocksReleaseTheSessionLockAtTheOutermostUnlock) {
  auto first = NamedSession("First");
  auto second = NamedSession("SecondLock");
  first->LockSession(true);
  first->LockSession(false);
  EXPECT_EQ(first->LockCount(), 2);
  // Atomic because the waiter thread writes it while this thread reads it.
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    // This is a different session from the one locked, yet it has to wait, because both go through
    // one lock.
    second->LockSession(true);
    acquired = true;
    second->UnlockSession();
  });
  // The loop below spins until the waiter is counted as waiting. Without it, the check that
  // nothing was acquired could pass merely because the thread had not started yet.
  auto& sync = RequiredSessions().SessionSync();
  while (sync.Waiting() == 0) std::this_thread::yield();
  // Takes the count from 2 to 1, which must not let the waiter in.
  first->UnlockSession();
  EXPECT_FALSE(acquired.load());  // the outer lock still holds it
  EXPECT_EQ(sync.Waiting(), 1);
  first->UnlockSession();
  // Joining comes before the last checks and before `second` goes out of scope, since the thread
  // still uses both it and `acquired`.
  waiter.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_EQ(first->LockCount(), 0);
}

TEST(SessionTest, OpenDatabaseCountsReferencesOnTheMemoryDatabase) {
  TADLSession& session = *DefaultSession();
  const int32_t databases = session.DatabaseCount();
  // The second argument asks for an in-memory database and the third for a temporary one.
  TADLDatabase* database = session.OpenDatabase("MEMORY", true, false);
  ASSERT_NE(database, nullptr);
  EXPECT_TRUE(database->InMemory());
  EXPECT_FALSE(database->KeepConnection());
  EXPECT_EQ(database->RefCount(), 1);
  EXPECT_EQ(session.OpenDatabase("memory", true, false), database);
  EXPECT_EQ(database->RefCount(), 2);
  // References go from 2 to 1 here and the connection stays. The next close takes them to 0 and
  // disconnects, but the component itself remains and is found again by name.
  session.CloseDatabase(database);
  EXPECT_TRUE(database->Connected());
  session.CloseDatabase(database);
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(database->RefCount(), 0);
  EXPECT_EQ(session.OpenDatabase("MEMORY", true, false), database);
  session.CloseDatabase(database);
  EXPECT_EQ(session.DatabaseCount(), databases + 1);
  // Without this the component would stay in the default session, which later tests share.
  delete database;
}

// Every statement's result table opens the temporary database: the session
// keeps the component it made, closed, for the next one.
TEST(SessionTest, TheTemporaryDatabaseIsKeptForTheNextDatasetUntilConnectionsAreDropped) {
  TADLSession& session = *DefaultSession();
  // Removes a temporary database kept from earlier tests. Otherwise it would already be in the
  // starting count, and the check for one more would fail.
  session.DropConnections();
  const int32_t databases = session.DatabaseCount();
  TADLDatabase* database = session.OpenDatabase("", false, true);
  ASSERT_NE(database, nullptr);
  EXPECT_TRUE(database->Temporary());
  session.CloseDatabase(database);
  EXPECT_EQ(database->RefCount(), 0);
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(session.OpenDatabase("", false, true), database);
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(database->RefCount(), 1);
  session.CloseDatabase(database);
  EXPECT_EQ(session.DatabaseCount(), databases + 1);
  // Frees the kept component, so `database` must not be used from here on.
  session.DropConnections();
  EXPECT_EQ(session.DatabaseCount(), databases);
}

TEST(SessionTest, OpenDatabaseOfAMissingFileGivesNoneAndLeavesNoComponent) {
  TempDir dir;
  TADLSession& session = *DefaultSession();
  TADLDatabase named(nullptr);
  named.SetDatabaseName("MISSING_DB");
  named.SetDatabaseFileName(dir.File("missing.adb"));
  // Taken after `named` exists, so an unchanged count means the failed open added no component
  // beside it.
  const int32_t databases = session.DatabaseCount();
  // A missing file is reported by a null result, not by an exception.
  EXPECT_EQ(session.OpenDatabase("MISSING_DB", false, false), nullptr);
  EXPECT_FALSE(named.Connected());
  EXPECT_EQ(session.DatabaseCount(), databases);
}

TEST(SessionTest, AutoSessionNameFollowsTheComponentNameAndIsRefusedForTwoSessionsOnAForm) {
  // The form owns the components created below and frees them when it goes out of scope.
  rtl::TComponent form(nullptr);
  auto* session = rtl::TComponent::Create<TADLSession>(&form);
  session->SetName(u"S");
  session->SetAutoSessionName(true);
  EXPECT_EQ(session->SessionName(), "S_1");
  EXPECT_EQ(DatabaseErrorOf([&] { session->SetSessionName("X"); }),
            u"S: Cannot modify SessionName while AutoSessionName is enabled");
  session->SetName(u"T");
  EXPECT_EQ(session->SessionName(), "T_1");
  auto* database = rtl::TComponent::Create<TADLDatabase>(&form);
  // A database placed on the form takes the automatic name without being told.
  EXPECT_EQ(database->SessionName(), "T_1");
  EXPECT_FALSE(
      DatabaseErrorOf([&] { rtl::TComponent::Create<TADLSession>(&form); }).empty());  // AutoSessionName there
}

}  // namespace
}  // namespace adl
