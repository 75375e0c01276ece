// Table lock files: the stored form (zero when new, also encrypted and over
// reused pages), the lock kinds between two processes, wait levels on an
// injected clock, X with the holder's own IS at the ends of the slots, the
// X to IS handover of a transaction, locks of a killed process, IS and IRW
// requests granted without the file lock, RW and IRW given up together,
// and the reset of the wait data.
#include "engine/storage/lock/table_lock_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/crypto/database/info.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/cache/cache.h"
#include "rtl/base/system.h"
#include "support/fake_ticks.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using test::CodeOf;
using Bytes = std::vector<uint8_t>;

TADLSessionLockInfo Info(TADLLockType kind, int32_t session, uint32_t is = 0, uint32_t s = 0, uint32_t irw = 0,
                         TADLRecordID record = {}) {
  TADLSessionLockInfo info;
  info.SessionID = session;
  info.NumLocksIS = is;
  info.NumLocksS = s;
  info.NumLocksIRW = irw;
  info.LockedRecordID = record;
  info.WaitLockType = kind;
  info.WaitTime = rtl::GetTickCount();
  return info;
}

const TADLRecordID Record1{40, 2};
const TADLRecordID Record2{40, 3};

class TableLockFileTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("locks.adb");
  int32_t Start = -1;

  // A database of `slots` session slots with one lock file, closed.
  void MakeDatabase(uint32_t slots) {
    TADLDiskPageManager pm(TADLLockParams{});
    pm.CreateAndOpenDatabase("", Name, slots, 4096, 8, true);
    TADLTableLockFile file(&pm, nullptr, 1, 1000);
    Start = file.CreateFile(0, 0);
    file.CheckInvariants();
    pm.CloseDatabase();
  }
  std::unique_ptr<TADLDiskPageManager> OpenShared() {
    auto pm = std::make_unique<TADLDiskPageManager>(TADLLockParams{});
    bool readOnly = false;
    pm->OpenDatabase("", Name, readOnly, false, false);
    return pm;
  }
  std::unique_ptr<TADLTableLockFile> OpenLockFile(TADLDiskPageManager& pm, uint32_t maxWaitTime = 1000) {
    auto file = std::make_unique<TADLTableLockFile>(&pm, nullptr, 1, maxWaitTime);
    file->OpenFile(Start);
    file->CheckInvariants();
    return file;
  }
  // Stored bytes of the lock file's content, straight from the file.
  static Bytes Stored(TADLDiskPageManager& pm, int32_t startPageNo, int32_t position, int32_t count) {
    Bytes bytes(static_cast<std::size_t>(count));
    pm.ReadFileBuffer(bytes.data(), count, pm.GetPageOffset(startPageNo) + 21 + 10 + position, 0);
    return bytes;
  }
};

// The same request as one that was refused before and is waiting.
TADLSessionLockInfo Waiting(TADLSessionLockInfo info) {
  info.IsWaiting = true;
  return info;
}

// "l|u|c kind session IS S IRW page item waited waiting" for the helper,
// whose requests have waited `waited` ms (its maximum wait is 1000 ms).
std::string Line(char op, const TADLSessionLockInfo& info, uint32_t waited = 0) {
  return std::string(1, op) + " " + std::to_string(int{info.WaitLockType}) + " " + std::to_string(info.SessionID) +
         " " + std::to_string(info.NumLocksIS) + " " + std::to_string(info.NumLocksS) + " " +
         std::to_string(info.NumLocksIRW) + " " + std::to_string(info.LockedRecordID.PageNo) + " " +
         std::to_string(info.LockedRecordID.PageItemNo) + " " + std::to_string(waited) + " " +
         std::to_string(info.IsWaiting ? 1 : 0);
}

// A request of this process that has waited `waited` ms.
TADLSessionLockInfo WaitedFor(TADLSessionLockInfo info, uint32_t waited) {
  info.IsWaiting = true;
  info.WaitTime = rtl::GetTickCount() - waited;
  return info;
}

TEST_F(TableLockFileTest, ANewFileIsZeroOnDiskOverAReusedPageAndWhenEncrypted) {
  for (bool encrypted : {false, true}) {
    for (bool cached : {false, true}) {
      SCOPED_TRACE(testing::Message() << "encrypted " << encrypted << " cached " << cached);
      TADLDiskPageManager pm(TADLLockParams{});
      if (encrypted) {
        pm.CryptoInfo().CryptoAlgorithm = craRijndael_128;
        pm.CryptoInfo().CryptoMode = acmCBC;
        pm.CryptoInfo().Password = "a secret";
      }
      pm.CreateAndOpenDatabase("", Name, 405, 4096, 8, true);
      // A page full of other bytes, freed, is the one the lock file gets.
      TADLInternalDBFile other(&pm, 7, 5, false, false, nullptr);
      other.CreateFile(0, 0, dbstNone, 0);
      const Bytes filler(4000, 0xAB);
      other.DataStream()->WriteBuffer(filler.data(), static_cast<int64_t>(filler.size()));
      other.WriteFile(0, dbstNone, 0);
      const int32_t freed = other.StartPageNo();
      other.DeleteFile(0, dbstNone, 0);

      TADLTableCache tableCache(&pm, pm.Cache());
      TADLTableLockFile file(&pm, cached ? &tableCache : nullptr, 1, 1000);
      const int32_t start = file.CreateFile(1, 7);
      if (cached) tableCache.ApplyChanges(7, dbstNone, 0);
      EXPECT_EQ(start, freed);
      EXPECT_EQ(file.MaxSessionCount(), 405u);
      EXPECT_EQ(Stored(pm, start, 0, 14 + 4050), Bytes(14 + 4050, 0));
      pm.CloseDatabase();
      std::remove(rtl::WideToUtf8(Name).c_str());
    }
  }
}

TEST_F(TableLockFileTest, HeaderAndWaitDataFollowISLocksAndReleases) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  EXPECT_EQ(file->MaxSessionCount(), 3u);
  // A new file's range is 0 .. 0, which the first IS widens.
  ASSERT_TRUE(file->LockTable(Info(ltIS, 2)));
  EXPECT_EQ(Stored(*pm, Start, 3, 11), Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
  // A release leaves the range as it is.
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 2)));
  EXPECT_EQ(Stored(*pm, Start, 3, 11), Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
  // X empties the range; the next IS starts one at its own id and resets
  // the per-session wait data (levels 0, record ids -1).
  ASSERT_TRUE(file->LockTable(Info(ltX, 0)));
  EXPECT_EQ(Stored(*pm, Start, 3, 11), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
  EXPECT_TRUE(file->UnlockTable(Info(ltX, 0)));
  ASSERT_TRUE(file->LockTable(Info(ltIS, 2)));
  EXPECT_EQ(Stored(*pm, Start, 3, 11), Bytes({2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored(*pm, Start, 14 + 9, 3), Bytes(3, 0));
  EXPECT_EQ(Stored(*pm, Start, 14 + 12, 18), Bytes(18, 0xFF));
  // The only registered session leaves and comes back: it stays in the
  // range, and neither step writes (a level left behind by session 1
  // stays until the next reset).
  const Bytes staleLevel = {7};
  pm->WriteFileBuffer(staleLevel.data(), 1, pm->GetPageOffset(Start) + 21 + 10 + 14 + 9 + 1, 0);
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 2)));
  ASSERT_TRUE(file->LockTable(Info(ltIS, 2)));
  EXPECT_EQ(Stored(*pm, Start, 3, 8), Bytes({2, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Stored(*pm, Start, 14 + 9, 3), Bytes({0, 7, 0}));
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 2)));
  // Others widen it.
  ASSERT_TRUE(file->LockTable(Info(ltIS, 1)));
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  EXPECT_EQ(file->Header().MinSessionID, 0u);
  EXPECT_EQ(file->Header().MaxSessionID, 2u);
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 0)));
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 1)));
  EXPECT_EQ(Stored(*pm, Start, 3, 8), Bytes({0, 0, 0, 0, 2, 0, 0, 0}));
  // X then resets the range and the wait data; a first IS after it starts
  // a new range at its own id.
  ASSERT_TRUE(file->LockTable(Info(ltX, 0)));
  EXPECT_TRUE(file->UnlockTable(Info(ltX, 0)));
  EXPECT_EQ(Stored(*pm, Start, 14 + 9, 3), Bytes(3, 0));
  ASSERT_TRUE(file->LockTable(Info(ltIS, 1)));
  EXPECT_EQ(Stored(*pm, Start, 3, 8), Bytes({1, 0, 0, 0, 1, 0, 0, 0}));
}

// An IS of a session the range holds is granted while another handle holds
// the file lock; X of another process looks at the IS bytes again after it
// took its byte, so that it is refused while the IS is held, and the IS is
// refused while X is held.
TEST_F(TableLockFileTest, ISOfARegisteredSessionNeedsNotTheFileLockAndStillKeepsXOut) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto pmB = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(other.Receive(), "open");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 0)));
  ASSERT_TRUE(pmB->LockPageByte(Start, 0));
  auto request = std::async(std::launch::async, [&] { return file->LockTable(Info(ltIS, 0)); });
  const bool answered = request.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  EXPECT_TRUE(pmB->UnlockPageByte(Start, 0));
  EXPECT_TRUE(answered);
  EXPECT_TRUE(request.get());
  EXPECT_EQ(other.Ask(Line('l', Info(ltX, 1))), "0");
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 0)));
  EXPECT_EQ(other.Ask(Line('l', Info(ltX, 1))), "1");
  EXPECT_FALSE(file->LockTable(Info(ltIS, 0)));
  EXPECT_EQ(other.Ask(Line('u', Info(ltX, 1))), "1");
  EXPECT_TRUE(file->LockTable(Info(ltIS, 0)));
  EXPECT_EQ(Stored(*pm, Start, 3, 8), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  file->CheckInvariants();
  EXPECT_EQ(other.Finish(), 0);
}

// The reset of the per-session wait data writes only the span of bytes
// that differ: stale bytes at either end of the area, or both, or none, all
// end up reset, and the lock bytes in front of the area stay as they were.
TEST_F(TableLockFileTest, AResetOfTheWaitDataReachesStaleBytesAtEitherEnd) {
  constexpr int32_t Slots = 3;
  constexpr int32_t WaitData = 14 + 3 * Slots;  // U levels, then record ids
  constexpr int32_t WaitSize = 7 * Slots;
  Bytes reset(WaitSize, 0xFF);
  std::fill_n(reset.begin(), Slots, uint8_t{0});
  MakeDatabase(Slots);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  // X, then the first IS after it, resets; the first X resets the new
  // file's zeros.
  ASSERT_TRUE(file->LockTable(Info(ltX, 0)));
  EXPECT_TRUE(file->UnlockTable(Info(ltX, 0)));
  const std::vector<std::vector<std::pair<int32_t, uint8_t>>> cases = {
      {},                                    // nothing stale: nothing written
      {{0, 9}},                              // the first session's U level
      {{WaitSize - 1, 0x12}},                // the last record id's last byte
      {{0, 1}, {WaitSize - 1, 0}},           // both ends
      {{Slots + 6, 0x28}, {Slots + 7, 0}},   // one record id in the middle
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    for (auto [at, value] : cases[i])
      pm->WriteFileBuffer(&value, 1, pm->GetPageOffset(Start) + 21 + 10 + WaitData + at, 0);
    ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
    EXPECT_EQ(Stored(*pm, Start, WaitData, WaitSize), reset);
    EXPECT_TRUE(file->UnlockTable(Info(ltIS, 0)));
    ASSERT_TRUE(file->LockTable(Info(ltX, 0)));
    EXPECT_TRUE(file->UnlockTable(Info(ltX, 0)));
    EXPECT_EQ(Stored(*pm, Start, 14, 3 * Slots), Bytes(3 * Slots, 0));
  }
}

// A first IRW request while nobody waits needs not the file lock: it is
// granted while another handle holds that lock; and an RW request of another
// handle, made after the grant, finds IRW's byte whichever path it takes.
TEST_F(TableLockFileTest, IRWWhileNobodyWaitsIsGrantedWithoutTheFileLock) {
  MakeDatabase(3);
  auto pmA = OpenShared();
  auto pmB = OpenShared();
  auto fileA = OpenLockFile(*pmA);
  auto fileB = OpenLockFile(*pmB);
  for (bool otherRegistered : {false, true}) {
    SCOPED_TRACE(testing::Message() << "other registered " << otherRegistered);
    ASSERT_TRUE(fileA->LockTable(Info(ltIS, 1)));
    if (otherRegistered) {
      ASSERT_TRUE(fileB->LockTable(Info(ltIS, 2)));
    }
    ASSERT_TRUE(pmB->LockPageByte(Start, 0));
    auto request = std::async(std::launch::async, [&] { return fileA->LockTable(Info(ltIRW, 1, 1)); });
    const bool answered = request.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(pmB->UnlockPageByte(Start, 0));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(request.get());
    // Taken alone or under the file lock, RW looks at IRW's byte.
    EXPECT_FALSE(fileB->LockTable(Info(ltRW, 2, otherRegistered ? 1 : 0)));
    EXPECT_TRUE(fileA->UnlockTable(Info(ltIRW, 1, 1, 0, 1)));
    ASSERT_TRUE(fileB->LockTable(Info(ltRW, 2, otherRegistered ? 1 : 0)));
    // And IRW looks at RW's, also while its session is alone.
    EXPECT_FALSE(fileA->LockTable(Info(ltIRW, 1, 1)));
    EXPECT_TRUE(fileB->UnlockTable(Info(ltRW, 2)));
    if (otherRegistered) {
      EXPECT_TRUE(fileB->UnlockTable(Info(ltIS, 2)));
    }
    EXPECT_TRUE(fileA->UnlockTable(Info(ltIS, 1)));
    fileA->CheckInvariants();
  }
}

// A transaction's end gives up its commit's RW and its IRW in one step: a
// session of another process is refused both before and gets both after.
TEST_F(TableLockFileTest, RWGivenUpWithIRWLetsAnotherProcessHaveEither) {
  test::TFakeTicks ticks(100000);
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start), "frozen"});
  ASSERT_EQ(other.Receive(), "open");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  ASSERT_TRUE(file->LockTable(Info(ltIRW, 0, 1)));
  ASSERT_TRUE(file->LockTable(Info(ltRW, 0, 1, 0, 1)));
  ASSERT_EQ(other.Ask(Line('l', Info(ltIS, 1))), "1");
  EXPECT_EQ(other.Ask(Line('l', Info(ltIRW, 1, 1))), "0");
  EXPECT_EQ(other.Ask(Line('l', Info(ltS, 1, 1))), "0");
  TADLSessionLockInfo end = Info(ltRW, 0, 1, 0, 1);
  end.WithIRW = true;
  EXPECT_TRUE(file->UnlockTable(end));
  EXPECT_FALSE(pm->IsFileRegionLocked(pm->GetPageOffset(Start) + 21 + 10 + 1, 2));
  EXPECT_EQ(other.Ask(Line('l', Info(ltS, 1, 1))), "1");
  EXPECT_EQ(other.Ask(Line('u', Info(ltS, 1, 1))), "1");
  EXPECT_EQ(other.Ask(Line('l', Info(ltIRW, 1, 1))), "1");
  EXPECT_EQ(other.Ask(Line('l', Info(ltRW, 1, 1, 0, 1))), "1");
  EXPECT_EQ(other.Finish(), 0);
}

// Wait levels left by sessions that are gone (a file copied while in use,
// a killed process) hold nobody back, whether or not another session is on
// the table: no waiting session backs them with its mark.
TEST_F(TableLockFileTest, WaitLevelsThatNoWaiterBacksHoldNobodyBack) {
  const TADLRecordID record{5, 1};
  for (const bool otherOnTable : {false, true}) {
    SCOPED_TRACE(otherOnTable);
    MakeDatabase(3);
    std::optional<test::THelperProcess> other;
    if (otherOnTable) {
      other.emplace(std::vector<std::string>{rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
      ASSERT_EQ(other->Receive(), "open");
      ASSERT_EQ(other->Ask(Line('l', Info(ltIS, 2))), "1");
    }
    auto pm = OpenShared();
    const int64_t content = pm->GetPageOffset(Start) + 21 + 10;
    const Bytes range = {0, 0, 0, 0, 2, 0, 0, 0, 200, 200, 200};
    pm->WriteFileBuffer(range.data(), 11, content + 3, 0);
    // Session 1 waited for a U lock on the record at level 250.
    const Bytes uWait = {250};
    pm->WriteFileBuffer(uWait.data(), 1, content + 14 + 9 + 1, 0);
    const Bytes id = {5, 0, 0, 0, 1, 0};
    pm->WriteFileBuffer(id.data(), 6, content + 14 + 12 + 6, 0);

    auto file = OpenLockFile(*pm);
    ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
    EXPECT_TRUE(file->LockTable(Info(ltU, 0, 1, 0, 0, record)));
    EXPECT_TRUE(file->LockTable(Info(ltRW, 0, 1)));
    EXPECT_EQ(Stored(*pm, Start, 11, 3), Bytes(3, 0));
    if (other) {
      EXPECT_EQ(other->Finish(), 0);
    }
    file.reset();
    pm->CloseDatabase();
    std::remove(rtl::WideToUtf8(Name).c_str());
  }
}

// A process that dies waiting leaves its level in the file: the levels of
// each kind hold newcomers back while their waiter lives and no longer once
// it is gone, although other sessions are still on the table.
struct TDeadWaiterCase {
  const char* Name;
  // The helper "holder" (session 1) takes its lock, the helper "waiter"
  // (session 2) is refused after a wait of 600 ms, the holder lets go.
  std::vector<TADLSessionLockInfo> Holder;
  TADLSessionLockInfo Wait;
  // Refused while the waiter lives, granted once it was killed.
  TADLSessionLockInfo Newcomer;
};

const TDeadWaiterCase DeadWaiterCases[] = {
  {"RW", {Info(ltS, 1, 1)}, Info(ltRW, 2, 1), Info(ltS, 0, 1)},
  {"RW keeps record locks back", {Info(ltS, 1, 1)}, Info(ltRW, 2, 1), Info(ltU, 0, 1, 0, 0, Record1)},
  {"IRW", {Info(ltIRW, 1, 1)}, Info(ltIRW, 2, 1), Info(ltIRW, 0, 1)},
  {"S", {Info(ltRW, 1, 1)}, Info(ltS, 2, 1), Info(ltRW, 0, 1)},
  // The waiter's level holds on the record of its last U lock.
  {"U", {Info(ltU, 1, 1, 0, 0, Record1)}, Info(ltU, 2, 1, 0, 0, Record1), Info(ltU, 0, 1, 0, 0, Record1)},
};

class DeadWaiterTest : public TableLockFileTest, public ::testing::WithParamInterface<TDeadWaiterCase> {};

TEST_P(DeadWaiterTest, LevelHoldsNewcomersBackOnlyWhileTheWaiterLives) {
  const TDeadWaiterCase& c = GetParam();
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess holder({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  test::THelperProcess waiter({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(holder.Receive(), "open");
  ASSERT_EQ(waiter.Receive(), "open");
  ASSERT_EQ(holder.Ask(Line('l', Info(ltIS, 1))), "1");
  ASSERT_EQ(waiter.Ask(Line('l', Info(ltIS, 2))), "1");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  if (c.Wait.WaitLockType == ltU) {
    ASSERT_EQ(waiter.Ask(Line('l', c.Wait)), "1");
    ASSERT_EQ(waiter.Ask(Line('u', c.Wait)), "1");
  }
  for (const TADLSessionLockInfo& lock : c.Holder) ASSERT_EQ(holder.Ask(Line('l', lock)), "1");
  ASSERT_EQ(waiter.Ask(Line('l', c.Wait, 600)), "0");
  for (const TADLSessionLockInfo& lock : c.Holder) ASSERT_EQ(holder.Ask(Line('u', lock)), "1");
  // A request that has not waited: level 0.
  TADLSessionLockInfo newcomer = c.Newcomer;
  newcomer.WaitTime = rtl::GetTickCount();
  EXPECT_FALSE(file->LockTable(newcomer));
  // Gives the refused request up as the lock manager does: on a slow run
  // its level may have passed 0, and its own wait would hold the retry back.
  file->ClearWaitLevel(newcomer);
  waiter.Kill();
  newcomer.WaitTime = rtl::GetTickCount();
  EXPECT_TRUE(file->LockTable(newcomer));
  file->CheckInvariants();
  EXPECT_EQ(holder.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeadWaiterTest, ::testing::ValuesIn(DeadWaiterCases),
                         [](const auto& info) {
                           std::string name = info.param.Name;
                           std::erase(name, ' ');
                           return name;
                         });

struct TStep {
  bool Other;  // the helper process, else this one
  char Op;
  TADLSessionLockInfo Info;
  std::string Answer;
};

struct TMatrixCase {
  const char* Name;
  uint32_t Slots;
  std::vector<TStep> Steps;
};

// Each case of lock kinds between this process and the helper is a test of
// its own, so that the cases, which spend their time waiting out refused
// locks, run side by side.
const TMatrixCase LockKindCases[] = {
  {"S and S coexist", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltS, 1, 1), "1"},
    {false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltS, 0, 1), "1"}}},
  {"S refuses RW until released", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltS, 1, 1), "1"},
    {false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltRW, 0, 1), "0"},
    {false, 'c', Info(ltRW, 0, 1), "ok"},
    {true, 'u', Info(ltS, 1, 1, 1), "1"},
    {false, 'l', Info(ltRW, 0, 1), "1"},
    {true, 'l', Info(ltS, 1, 1), "0"},
    // The refused read keeps no byte: RW can be had again after it.
    {false, 'u', Info(ltRW, 0, 1), "1"},
    {false, 'l', Info(ltRW, 0, 1), "1"}}},
  {"Waiting requests are refused while the other holds and granted once it lets go", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltS, 1, 1), "1"},
    {false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Waiting(Info(ltRW, 0, 1)), "0"},
    {true, 'u', Info(ltS, 1, 1, 1), "1"},
    {false, 'l', Waiting(Info(ltRW, 0, 1)), "1"},
    {true, 'l', Info(ltS, 1, 1), "0"},
    {false, 'u', Info(ltRW, 0, 1), "1"},
    {true, 'l', Info(ltRW, 1, 1), "1"},
    {false, 'l', Waiting(Info(ltS, 0, 1)), "0"},
    {false, 'l', Waiting(Info(ltIRW, 0, 1)), "0"},
    {true, 'u', Info(ltRW, 1, 1), "1"},
    {false, 'l', Waiting(Info(ltS, 0, 1)), "1"}}},
  {"IRW refuses IRW and RW", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltIRW, 1, 1), "1"},
    {false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltIRW, 0, 1), "0"},
    {false, 'l', Info(ltRW, 0, 1), "0"},
    {true, 'l', Info(ltRW, 1, 1, 0, 1), "1"}}},
  {"IS refuses X, X refuses IS", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {false, 'l', Info(ltX, 0), "0"},
    {false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltX, 0, 1), "0"},
    {true, 'u', Info(ltIS, 1), "1"},
    {false, 'l', Info(ltX, 0, 1), "1"},
    {true, 'l', Info(ltIS, 1), "0"}}},
  {"X with own IS at the first slot", 3,
   {{false, 'l', Info(ltIS, 0), "1"}, {false, 'l', Info(ltX, 0, 1), "1"}, {true, 'l', Info(ltIS, 2), "0"}}},
  {"X with own IS at the last slot", 3,
   {{true, 'l', Info(ltIS, 2), "1"}, {true, 'l', Info(ltX, 2, 1), "1"}, {false, 'l', Info(ltIS, 0), "0"}}},
  {"X with own IS in a file of one slot", 1,
   {{false, 'l', Info(ltIS, 0), "1"}, {false, 'l', Info(ltX, 0, 1), "1"}}},
  {"U on the same and on another record", 3,
   {{true, 'l', Info(ltIS, 1), "1"},
    {false, 'l', Info(ltIS, 0), "1"},
    {true, 'l', Info(ltU, 1, 1, 0, 0, Record1), "1"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record1), "0"},
    {false, 'c', Info(ltU, 0, 1, 0, 0, Record1), "ok"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record2), "1"},
    {true, 'u', Info(ltU, 1, 1, 0, 0, Record1), "1"},
    {false, 'u', Info(ltU, 0, 1, 0, 0, Record2), "1"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record1), "1"}}},
  {"S taken by the only registered session is seen by one registering after it", 3,
   {{false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltS, 0, 1), "1"},
    {true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltRW, 1, 1), "0"},
    {false, 'u', Info(ltS, 0, 1), "1"},
    {true, 'l', Info(ltRW, 1, 1), "1"}}},
  {"RW taken by the only registered session is seen by one registering after it", 3,
   {{false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltRW, 0, 1), "1"},
    {true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltS, 1, 1), "0"},
    {true, 'l', Info(ltIRW, 1, 1), "0"},
    {false, 'u', Info(ltRW, 0, 1), "1"},
    {true, 'l', Info(ltIRW, 1, 1), "1"},
    {false, 'l', Info(ltRW, 0, 1), "0"}}},
  {"U taken by the only registered session is seen by one registering after it", 3,
   {{false, 'l', Info(ltIS, 0), "1"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record1), "1"},
    {true, 'l', Info(ltIS, 1), "1"},
    {true, 'l', Info(ltU, 1, 1, 0, 0, Record1), "0"},
    {true, 'l', Info(ltU, 1, 1, 0, 0, Record2), "1"},
    {false, 'u', Info(ltU, 0, 1, 0, 0, Record1), "1"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record2), "0"},
    {true, 'u', Info(ltU, 1, 1, 0, 0, Record2), "1"},
    {false, 'l', Info(ltU, 0, 1, 0, 0, Record2), "1"}}},
};

class TableLockKindsTest : public TableLockFileTest, public ::testing::WithParamInterface<TMatrixCase> {};

TEST_P(TableLockKindsTest, BetweenTwoProcesses) {
  const TMatrixCase& c = GetParam();
  SCOPED_TRACE(c.Name);
  // Both clocks stand still: a refused request records no wait level of
  // its own however slowly the machine runs, so each step's answer follows
  // from the locks alone.
  test::TFakeTicks ticks(100000);
  MakeDatabase(c.Slots);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start), "frozen"});
  ASSERT_EQ(other.Receive(), "open");
  for (std::size_t i = 0; i < c.Steps.size(); ++i) {
    TStep step = c.Steps[i];
    step.Info.WaitTime = rtl::GetTickCount();
    std::string answer;
    if (step.Other) {
      answer = other.Ask(Line(step.Op, step.Info));
    } else if (step.Op == 'l') {
      answer = file->LockTable(step.Info) ? "1" : "0";
    } else if (step.Op == 'u') {
      answer = file->UnlockTable(step.Info) ? "1" : "0";
    } else {
      file->ClearWaitLevel(step.Info);
      answer = "ok";
    }
    EXPECT_EQ(answer, step.Answer) << "step " << i;
  }
  EXPECT_EQ(other.Finish(), 0);
  file.reset();
  pm->CloseDatabase();
  std::remove(rtl::WideToUtf8(Name).c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableLockKindsTest, ::testing::ValuesIn(LockKindCases));

TEST_F(TableLockFileTest, ALongWaitForRWHoldsNewcomersBack) {
  test::TFakeTicks ticks(100000);
  MakeDatabase(3);
  auto pmA = OpenShared();
  auto pmB = OpenShared();
  auto a = OpenLockFile(*pmA);
  auto b = OpenLockFile(*pmB);
  ASSERT_TRUE(b->LockTable(Info(ltIS, 1)));
  ASSERT_TRUE(b->LockTable(Info(ltS, 1, 1)));
  ASSERT_TRUE(a->LockTable(Info(ltIS, 0)));
  TADLSessionLockInfo waiting = Info(ltRW, 0, 1);
  ticks.Now += 600;
  EXPECT_FALSE(a->LockTable(waiting));
  EXPECT_EQ(a->Header().RWMaxWaitLevel, 150);
  // A newcomer at level 0 is refused S although nothing holds RW, and so is
  // a request that waits already, at a lower level.
  ASSERT_TRUE(b->LockTable(Info(ltIS, 2)));
  EXPECT_FALSE(b->LockTable(Info(ltS, 2, 1)));
  EXPECT_FALSE(b->LockTable(Waiting(Info(ltS, 2, 1))));
  // Giving up clears the level; the newcomer gets S.
  a->ClearWaitLevel(waiting);
  EXPECT_TRUE(b->LockTable(Info(ltS, 2, 1)));
  // Past the maximum wait the level is 255; a granted RW drops it to 0.
  ticks.Now += 600;
  EXPECT_FALSE(a->LockTable(waiting));
  EXPECT_EQ(a->Header().RWMaxWaitLevel, 255);
  EXPECT_TRUE(b->UnlockTable(Info(ltS, 1, 1, 1)));
  EXPECT_TRUE(b->UnlockTable(Info(ltS, 2, 1, 1)));
  EXPECT_TRUE(a->LockTable(waiting));
  EXPECT_EQ(a->Header().RWMaxWaitLevel, 0);
}

// Of two writers waiting for RW, the one granted first resets the level; the
// other writes its own again at its next try, although RW is still held,
// so that a newcomer does not take the table before it once RW is free.
TEST_F(TableLockFileTest, AWaiterWritesItsLevelAgainAfterAnotherWasGranted) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto a = OpenLockFile(*pm);
  test::THelperProcess reader({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  test::THelperProcess b({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(reader.Receive(), "open");
  ASSERT_EQ(b.Receive(), "open");
  ASSERT_EQ(reader.Ask(Line('l', Info(ltIS, 1))), "1");
  ASSERT_EQ(b.Ask(Line('l', Info(ltIS, 2))), "1");
  ASSERT_TRUE(a->LockTable(Info(ltIS, 0)));
  ASSERT_EQ(reader.Ask(Line('l', Info(ltS, 1, 1))), "1");
  // Each waiter's level only grows from one try to the next, as a real
  // waiter's does: a keeps its start, b has waited longer at each try.
  // Levels taken afresh could come out lower than the one a slow machine
  // recorded at the try before.
  const TADLSessionLockInfo aWaits = WaitedFor(Info(ltRW, 0, 1), 600);
  EXPECT_FALSE(a->LockTable(aWaits));
  EXPECT_EQ(b.Ask(Line('l', Waiting(Info(ltRW, 2, 1)), 100)), "0");
  ASSERT_EQ(reader.Ask(Line('u', Info(ltS, 1, 1))), "1");
  ASSERT_TRUE(a->LockTable(aWaits));
  EXPECT_EQ(a->Header().RWMaxWaitLevel, 0);
  EXPECT_EQ(b.Ask(Line('l', Waiting(Info(ltRW, 2, 1)), 200)), "0");
  EXPECT_TRUE(a->UnlockTable(Info(ltRW, 0, 1)));
  EXPECT_EQ(reader.Ask(Line('l', Info(ltS, 1, 1))), "0");
  EXPECT_EQ(b.Ask(Line('l', Waiting(Info(ltRW, 2, 1)), 300)), "1");
  EXPECT_EQ(reader.Finish(), 0);
  EXPECT_EQ(b.Finish(), 0);
}

// A writer waiting for RW waits for the holders of IRW and S: a holder's
// record lock and its commit's RW do not back off behind it.
TEST_F(TableLockFileTest, AHolderOfWhatAWriterWaitsForGoesOnPastItsLevel) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess writer({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(writer.Receive(), "open");
  ASSERT_EQ(writer.Ask(Line('l', Info(ltIS, 1))), "1");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  ASSERT_TRUE(file->LockTable(Info(ltIRW, 0, 1)));
  EXPECT_EQ(writer.Ask(Line('l', Info(ltRW, 1, 1), 600)), "0");
  EXPECT_FALSE(file->LockTable(Info(ltU, 2, 1, 0, 0, Record1)));
  EXPECT_TRUE(file->LockTable(Info(ltU, 0, 1, 0, 1, Record1)));
  EXPECT_TRUE(file->LockTable(Info(ltRW, 0, 1, 0, 1)));
  EXPECT_EQ(writer.Finish(), 0);
}

// A refused U request stores its wait level in its slot, where it holds back
// newcomers on the record stored there (the slot's last granted one); the
// slot's next grant clears it, also one left by a wait given up.
TEST_F(TableLockFileTest, AWaitForURecordHoldsNewcomersOnItsRecordBackUntilItsGrantClearsIt) {
  test::TFakeTicks ticks(100000);
  const TADLRecordID r1{40, 2};
  const TADLRecordID r2{40, 3};
  MakeDatabase(3);
  auto pmA = OpenShared();
  auto pmB = OpenShared();
  auto a = OpenLockFile(*pmA);
  auto b = OpenLockFile(*pmB);
  const int32_t levels = 14 + 3 * 3;
  ASSERT_TRUE(a->LockTable(Info(ltIS, 0)));
  ASSERT_TRUE(b->LockTable(Info(ltIS, 1)));
  ASSERT_TRUE(b->LockTable(Info(ltIS, 2)));
  ASSERT_TRUE(a->LockTable(Info(ltU, 0, 1, 0, 0, r1)));
  EXPECT_TRUE(a->UnlockTable(Info(ltU, 0, 1, 0, 0, r1)));
  ASSERT_TRUE(b->LockTable(Info(ltU, 1, 1, 0, 0, r1)));
  TADLSessionLockInfo waiting = Info(ltU, 0, 1, 0, 0, r1);
  ticks.Now += 600;
  EXPECT_FALSE(a->LockTable(waiting));
  EXPECT_EQ(Stored(*pmA, Start, levels, 3), Bytes({150, 0, 0}));
  EXPECT_TRUE(b->UnlockTable(Info(ltU, 1, 1, 0, 0, r1)));
  EXPECT_FALSE(b->LockTable(Info(ltU, 2, 1, 0, 0, r1)));
  EXPECT_TRUE(b->LockTable(Info(ltU, 2, 1, 0, 0, r2)));
  EXPECT_TRUE(b->UnlockTable(Info(ltU, 2, 1, 0, 0, r2)));
  EXPECT_TRUE(a->LockTable(Waiting(waiting)));
  EXPECT_EQ(Stored(*pmA, Start, levels, 3), Bytes({0, 0, 0}));
  EXPECT_TRUE(a->UnlockTable(waiting));
  EXPECT_TRUE(b->LockTable(Info(ltU, 2, 1, 0, 0, r1)));
  EXPECT_TRUE(b->UnlockTable(Info(ltU, 2, 1, 0, 0, r1)));
  // A level left behind (a wait given up without clearing it) goes with the
  // slot's next grant, on whichever record.
  ASSERT_TRUE(b->LockTable(Info(ltU, 1, 1, 0, 0, r1)));
  EXPECT_FALSE(a->LockTable(waiting));
  EXPECT_EQ(Stored(*pmA, Start, levels, 3), Bytes({150, 0, 0}));
  EXPECT_TRUE(a->LockTable(Info(ltU, 0, 1, 0, 0, r2)));
  EXPECT_EQ(Stored(*pmA, Start, levels, 3), Bytes({0, 0, 0}));
  EXPECT_TRUE(b->UnlockTable(Info(ltU, 1, 1, 0, 0, r1)));
  EXPECT_TRUE(b->LockTable(Info(ltU, 2, 1, 0, 0, r1)));
}

TEST_F(TableLockFileTest, AfterTheXToISHandoverOthersCannotTakeXAndTheCommitGetsRW) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(other.Receive(), "open");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  ASSERT_TRUE(file->LockTable(Info(ltX, 0, 1)));
  EXPECT_EQ(file->Header().MinSessionID, 0u);
  // Under X the transaction takes IRW in-process; X then goes.
  EXPECT_TRUE(file->UnlockTable(Info(ltX, 0, 1, 0, 1)));
  EXPECT_EQ(other.Ask(Line('l', Info(ltIS, 1))), "1");
  EXPECT_EQ(other.Ask(Line('l', Info(ltX, 1, 1))), "0");
  EXPECT_EQ(other.Ask(Line('l', Info(ltIRW, 1, 1))), "0");
  EXPECT_EQ(other.Ask(Line('l', Info(ltRW, 1, 1))), "0");
  EXPECT_TRUE(file->LockTable(Info(ltRW, 0, 1, 0, 1)));
  EXPECT_EQ(other.Finish(), 0);
}

TEST_F(TableLockFileTest, AKilledProcessLeavesNoLocks) {
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(other.Receive(), "open");
  ASSERT_EQ(other.Ask(Line('l', Info(ltIS, 1))), "1");
  ASSERT_EQ(other.Ask(Line('l', Info(ltIRW, 1, 1))), "1");
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  EXPECT_FALSE(file->LockTable(Info(ltX, 0, 1)));
  EXPECT_FALSE(file->LockTable(Info(ltIRW, 0, 1)));
  other.Kill();
  EXPECT_TRUE(file->LockTable(Info(ltIRW, 0, 1)));
  EXPECT_TRUE(file->LockTable(Info(ltX, 0, 1, 0, 1)));
}

// RW asked for before the session's IS (as an open does to see whether a
// table was left in the middle of a change) is refused only while another
// session holds S: not with nobody registered, nor with the range left by
// a process that ended.
TEST_F(TableLockFileTest, RWBeforeTheSessionsISIsRefusedOnlyByAHeldS) {
  // No request waits long enough to leave a wait level behind.
  test::TFakeTicks ticks(1000);
  MakeDatabase(3);
  auto pm = OpenShared();
  auto file = OpenLockFile(*pm);
  ASSERT_TRUE(file->LockTable(Info(ltIS, 0)));
  EXPECT_TRUE(file->UnlockTable(Info(ltIS, 0)));
  ASSERT_TRUE(file->LockTable(Info(ltRW, 2)));
  EXPECT_TRUE(file->UnlockTable(Info(ltRW, 2)));
  test::THelperProcess other({rtl::WideToUtf8(Name), "tlock", std::to_string(Start)});
  ASSERT_EQ(other.Receive(), "open");
  ASSERT_EQ(other.Ask(Line('l', Info(ltIS, 1))), "1");
  ASSERT_TRUE(file->LockTable(Info(ltRW, 2)));
  EXPECT_TRUE(file->UnlockTable(Info(ltRW, 2)));
  ASSERT_EQ(other.Ask(Line('l', Info(ltS, 1, 1))), "1");
  EXPECT_FALSE(file->LockTable(Info(ltRW, 2)));
  other.Kill();
  EXPECT_TRUE(file->LockTable(Info(ltRW, 2)));
}

TEST_F(TableLockFileTest, AFileWithoutSlotsIsRefused) {
  TADLDiskPageManager pm(TADLLockParams{});
  pm.CreateAndOpenDatabase("", Name, 2, 4096, 8, true);
  TADLInternalDBFile tooSmall(&pm, 9, 1, true, false, nullptr);
  tooSmall.CreateFile(20, 0, dbstNone, 0);
  TADLTableLockFile file(&pm, nullptr, 1, 1000);
  EXPECT_EQ(CodeOf([&] { file.OpenFile(tooSmall.StartPageNo()); }), 11890);
  pm.CloseDatabase();
}

}  // namespace
}  // namespace adl
