// Commits over three tables that fail or are cut short: every file write
// of the commit refused in turn, the writing process ending after each of
// its writes (with its undo file whole or damaged), and a file-size limit
// reached. A writer that died is taken back whole at the next open; the
// others leave the three tables as they were, or each of them marked as
// damaged (refused on open, named by the consistency check); never some
// tables changed and none marked.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/name_hash.h"
#include "engine/storage/check/storage_check.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/maintenance/database_rebuild.h"
#include "engine/storage/page/undo_file.h"
#include "rtl/text/code_page.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "support/workload_maintenance.h"

namespace adl {
namespace {

using test::CodeOf;
using test::workload::Session;
using test::workload::TOpenTable;

const std::u16string Tables[] = {u"Accounts", u"Ledger", u"Audit"};

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> keys;
  for (int32_t key = from; key <= to; ++key) keys.push_back(key);
  return keys;
}

const std::vector<int32_t> Before = Range(1, 3);

// Before and the transaction's rows 100 to 119.
std::vector<int32_t> After() {
  std::vector<int32_t> keys = Before;
  for (int32_t key : Range(100, 119)) keys.push_back(key);
  return keys;
}

class CutShortCommitTest : public ::testing::Test {
protected:
  // A new file: the three tables, rows 1 to 3 in each.
  void CreateFile() {
    std::filesystem::remove(std::filesystem::path(rtl::WideToUtf8(Name)));
    std::unique_ptr<TADLLocalSession> session = Session(Name, true);
    session->CreateDatabase();
    session->SetConnected(true);
    for (const std::u16string& table : Tables) {
      test::workload::CreateTable(*session, table, {{u"Id", aftInteger}, {u"Val", aftInteger}});
      TOpenTable open(*session, table);
      for (int32_t id : Before) ASSERT_EQ(Insert(open, id), 0);
    }
    session->SetConnected(false);
  }
  static int32_t Insert(TOpenTable& open, int32_t id) {
    open.NewRecord();
    open.SetInt(0, id);
    open.SetInt(1, id);
    return open.Post(true);
  }
  // Rows 100 to 119 into each table inside the session's transaction;
  // false when an insert was refused.
  static bool AddRows(TADLLocalSession& session) {
    for (const std::u16string& table : Tables) {
      TOpenTable open(session, table);
      for (int32_t id : Range(100, 119))
        if (Insert(open, id) != 0) return false;
    }
    return true;
  }
  // Each table's sorted keys, or the code its open raised.
  struct TSeen {
    int32_t Code = 0;
    std::vector<int32_t> Keys;
  };
  std::vector<TSeen> Seen() {
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    std::vector<TSeen> seen;
    for (const std::u16string& table : Tables) {
      TSeen& one = seen.emplace_back();
      try {
        TOpenTable open(*session, table);
        open.ForEach([&] { one.Keys.push_back(open.Int(0)); });
        std::sort(one.Keys.begin(), one.Keys.end());
      } catch (const EADLException& e) {
        one.Code = e.NativeError();
      }
    }
    session->SetConnected(false);
    return seen;
  }
  std::vector<std::u16string> Findings() { return test::workload::CheckFile(Name); }
  // Each table's stored state record, as text to compare and print.
  std::vector<std::string> States() {
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    std::vector<std::string> states;
    for (const std::u16string& table : Tables) {
      const TADLTableState state = session->GetTableState(table);
      std::ostringstream text;
      text << state.TableState << '/' << int{state.TableMetaDataState} << '/' << state.TableFailureFlags << '/'
           << int{state.LastTableOperation} << '/' << std::hexfloat << state.LastModificationDate;
      states.push_back(text.str());
    }
    session->SetConnected(false);
    return states;
  }
  // After a commit that failed or was cut short: no table is changed
  // unless every table is marked (stored as left in the middle of a
  // change, which the check names). Unmarked tables hold their rows as
  // before, or, after a commit that reported its pages written, as after;
  // a marked table's open raises 10827, also in the process whose commit
  // failed. True when all three are marked.
  bool ExpectAsBeforeOrAllMarked(bool committed) {
    const std::vector<TSeen> seen = Seen();
    const std::vector<bool> marks = Marks();
    std::vector<std::vector<int32_t>> unmarked;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(rtl::WideToUtf8(Tables[i]));
      const bool marked = marks[i];
      if (marked) {
        EXPECT_EQ(seen[i].Code, 10827);
      }
      if (!marked) {
        EXPECT_EQ(seen[i].Code, 0);
        unmarked.push_back(seen[i].Keys);
      }
    }
    // The unmarked tables agree: all as before (the marks were being set),
    // or all as after (every page was written, the marks being cleared).
    for (const std::vector<int32_t>& keys : unmarked) {
      if (committed || keys != Before) {
        EXPECT_EQ(keys, After());
      }
      EXPECT_EQ(keys, unmarked.front());
    }
    if (unmarked.size() == 3) {
      EXPECT_EQ(Findings(), std::vector<std::u16string>{});
    }
    return unmarked.empty();
  }
  // Which tables the consistency check names as left in the middle of a
  // change.
  std::vector<bool> Marks() {
    const std::vector<std::u16string> findings = Findings();
    std::vector<bool> marks;
    for (const std::u16string& table : Tables)
      marks.push_back(std::any_of(findings.begin(), findings.end(), [&](const std::u16string& finding) {
        return finding.find(u"Table '" + table + u"' was left") != std::u16string::npos;
      }));
    return marks;
  }

  // A repair over the marked tables saves them, but names the three as
  // interrupted together and fails; it makes up no record. The undo file
  // that could not take the change back follows the original kept beside
  // the repaired file, where it can do the repaired file no harm.
  bool Repair(std::string& log) { return test::workload::RebuildFile(Name, dbopRepair, log); }
  void ExpectRepairFails() {
    const std::vector<std::u16string> undoFiles = TADLUndoFile::FilesOf(Name);
    std::string log;
    EXPECT_FALSE(Repair(log));
    for (const std::u16string& table : Tables) EXPECT_NE(log.find(rtl::WideToUtf8(table)), std::string::npos) << log;
    EXPECT_NE(log.find("interrupted together"), std::string::npos) << log;
    EXPECT_EQ(TADLUndoFile::FilesOf(Name), std::vector<std::u16string>{});
    const std::filesystem::path directory = std::filesystem::path(rtl::WideToUtf8(Name)).parent_path();
    for (const std::u16string& file : undoFiles) {
      const std::string owner = rtl::WideToUtf8(file.substr(file.rfind(u".undo.")));
      bool kept = false;
      for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        kept = kept || (name.find("_DAMAGED_") != std::string::npos && name.ends_with(owner));
      }
      EXPECT_TRUE(kept) << owner << "\n" << log;
    }
    EXPECT_EQ(Findings(), std::vector<std::u16string>{});
    const std::vector<int32_t> after = After();
    for (const TSeen& seen : Seen()) {
      EXPECT_EQ(seen.Code, 0);
      for (int32_t key : seen.Keys) EXPECT_TRUE(std::binary_search(after.begin(), after.end(), key)) << key;
    }
  }

  TempDir Dir;
  std::u16string Name = Dir.File("ledger.adb");
};

TEST_F(CutShortCommitTest, EachWriteOfAThreeTableCommitRefusedInTurn) {
  int32_t marked = 0;
  int32_t failWrite = 1;
  for (;; ++failWrite) {
    SCOPED_TRACE(testing::Message() << "write " << failWrite);
    CreateFile();
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    session->StartTransaction();
    ASSERT_TRUE(AddRows(*session));
    TADLFileFaults faults{.FailWrite = failWrite};
    DatabaseFileFaults = &faults;
    int32_t code = 0;
    try {
      session->Commit(false);
    } catch (const EADLException& e) {
      code = e.NativeError();
    }
    DatabaseFileFaults = nullptr;
    if (code == 0) break;
    const bool committed = !session->InTransaction();
    if (!committed) session->Rollback();
    session->SetConnected(false);
    if (ExpectAsBeforeOrAllMarked(committed)) ++marked;
    if (HasFailure()) break;
  }
  EXPECT_GT(failWrite, 6);
  // Failures between the first table's pages and the last table's.
  EXPECT_GT(marked, 0);
  EXPECT_EQ(Seen()[2].Keys, After());
}

// The process that kept its tables open changes them again after its
// commit failed: a change of one table and a commit over two. The marks
// the failure left stay, whatever succeeds later: on every table, or,
// when only clearing the marks failed, on the tables the error names.
TEST_F(CutShortCommitTest, LaterChangesInTheFailingProcessKeepTheMarks) {
  int32_t marked = 0;
  for (int32_t failWrite = 1;; ++failWrite) {
    SCOPED_TRACE(testing::Message() << "write " << failWrite);
    CreateFile();
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    std::optional<std::u16string> failure;
    {
      TOpenTable accounts(*session, Tables[0]);
      TOpenTable ledger(*session, Tables[1]);
      session->StartTransaction();
      ASSERT_TRUE(AddRows(*session));
      TADLFileFaults faults{.FailWrite = failWrite};
      DatabaseFileFaults = &faults;
      try {
        session->Commit(false);
      } catch (const EADLException& e) {
        failure = e.Message();
      }
      DatabaseFileFaults = nullptr;
      if (session->InTransaction()) session->Rollback();
      ASSERT_EQ(Insert(accounts, 500), 0);
      session->StartTransaction();
      ASSERT_EQ(Insert(accounts, 501), 0);
      ASSERT_EQ(Insert(ledger, 501), 0);
      session->Commit(false);
    }
    session->SetConnected(false);
    if (!failure) break;
    const std::vector<bool> marks = Marks();
    if (failure->find(u"stay marked") != std::u16string::npos) {
      for (std::size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(marks[i], failure->find(u"'" + Tables[i] + u"'") != std::u16string::npos) << i;
    } else {
      EXPECT_EQ(marks, std::vector<bool>(3, marks[0]));
      if (marks[0]) ++marked;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(marked, 0);
}

// The writer's undo file takes an interrupted commit back at the next open,
// or, when the first to come is a repair, in the repair, which then reports
// the file sound: never a table marked, each as before or all as after, the
// check clean. So too when the writer was killed in the middle of keeping
// its next page (the page's bytes and end entry cut short behind the last
// end entry, across a page of the undo file).
TEST_F(CutShortCommitTest, AWriterEndedInTheMiddleOfAThreeTableCommitIsTakenBackWhole) {
  enum TFirst { fsOpen, fsRepair, fsOpenAfterCutRecord };
  for (const TFirst first : {fsOpen, fsRepair, fsOpenAfterCutRecord}) {
    const bool repairFirst = first == fsRepair;
    int32_t rolledBack = 0;
    int32_t exitAfter = 1;
    for (;; ++exitAfter) {
      SCOPED_TRACE(testing::Message() << "first " << first << ", ended after write " << exitAfter);
      CreateFile();
      const std::vector<std::string> statesBefore = States();
      std::string answer;
      {
        test::THelperProcess helper({rtl::WideToUtf8(Name), "ledger", std::to_string(exitAfter)});
        answer = helper.Receive();
      }
      if (answer == "committed") break;
      ASSERT_EQ(answer, "");
      if (!TADLUndoFile::FilesOf(Name).empty()) ++rolledBack;
      if (first == fsOpenAfterCutRecord) {
        for (const std::u16string& file : TADLUndoFile::FilesOf(Name)) {
          std::ofstream stream(std::filesystem::path(rtl::WideToUtf8(file)), std::ios::binary | std::ios::app);
          stream << std::string(4100, '\x5A');
        }
      }
      if (repairFirst) {
        std::string log;
        EXPECT_TRUE(Repair(log)) << log;
        EXPECT_EQ(log.find("interrupted together"), std::string::npos) << log;
      }
      EXPECT_FALSE(ExpectAsBeforeOrAllMarked(false));
      EXPECT_TRUE(TADLUndoFile::FilesOf(Name).empty());
      // Taken back whole: the state records too, byte for byte.
      const std::vector<TSeen> seen = Seen();
      if (!repairFirst && std::all_of(seen.begin(), seen.end(), [](const TSeen& one) { return one.Keys == Before; })) {
        EXPECT_EQ(States(), statesBefore);
      }
      if (HasFailure()) return;
    }
    EXPECT_GT(exitAfter, 6);
    EXPECT_GT(rolledBack, 0);
  }
}

// An undo file cut, damaged or of an earlier format cannot take the commit
// back: every table it wrote stays marked, none is left half changed and
// passing for sound.
TEST_F(CutShortCommitTest, AWriterEndedInACommitWithItsUndoFileDamaged) {
  enum TDamage { dmCut, dmFlipped, dmFormat1 };
  for (TDamage damage : {dmCut, dmFlipped, dmFormat1}) {
    int32_t marked = 0;
    for (int32_t exitAfter = 1;; ++exitAfter) {
      SCOPED_TRACE(testing::Message() << "damage " << damage << ", ended after write " << exitAfter);
      CreateFile();
      std::string answer;
      {
        test::THelperProcess helper({rtl::WideToUtf8(Name), "ledger", std::to_string(exitAfter)});
        answer = helper.Receive();
      }
      if (answer == "committed") break;
      for (const std::u16string& file : TADLUndoFile::FilesOf(Name)) {
        const std::filesystem::path path(rtl::WideToUtf8(file));
        const auto size = std::filesystem::file_size(path);
        if (size <= TADLUndoFile::IdleSize) continue;
        if (damage == dmCut) {
          std::filesystem::resize_file(path, size - 1);
        } else if (damage == dmFormat1) {
          // Format 1 in the header, with its checksum.
          std::array<uint8_t, 12> head = {'A', 'D', 'L', 'U', 'N', 'D', 'O', 0, 1, 0, 0, 0};
          const uint32_t crc = CalcCRC32(0, head.data(), 12);
          std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
          stream.seekp(0);
          stream.write(reinterpret_cast<const char*>(head.data()), 12);
          for (int shift = 0; shift < 32; shift += 8) stream.put(static_cast<char>((crc >> shift) & 0xFF));
        } else {
          std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
          stream.seekp(static_cast<std::streamoff>(size - 1));
          stream.put('\x5A');
        }
      }
      if (ExpectAsBeforeOrAllMarked(false)) {
        ++marked;
        ExpectRepairFails();
      }
      if (HasFailure()) return;
    }
    EXPECT_GT(marked, 0);
  }
}

// Two processes commit to Accounts and to Ledger, one row a transaction,
// while a third ends in the middle of its commit over all three tables (its
// pages being written, or its marks being cleared, some tables left without
// one), and for a second after: once the third has ended they go on without
// a refusal or a wait of a second, every row they committed is there, and
// the third's transaction whole or not at all. (While the third lives, a busy machine
// may keep them waiting past their lock budget behind its transaction: that
// refusal is the lock's answer to a live holder, not counted.)
TEST_F(CutShortCommitTest, TwoWritersGoOnWhileAThirdEndsInItsCommit) {
  const std::pair<std::u16string, int32_t> writers[] = {{Tables[0], 1000}, {Tables[1], 100000}};
  // The commit's last writes clear its marks, one table after another. How
  // many writes come before them depends on the pages the other two writers
  // left, so a late point may fall past the commit's end: it then commits.
  int32_t ended = 0;
  for (const int32_t exitAfter : {1, 4, 8, 16, 18, 20, 22, 24}) {
    SCOPED_TRACE(testing::Message() << "ended after write " << exitAfter);
    CreateFile();
    std::vector<std::unique_ptr<test::THelperProcess>> helpers;
    for (const auto& [table, first] : writers) {
      helpers.push_back(std::make_unique<test::THelperProcess>(
          std::vector<std::string>{rtl::WideToUtf8(Name), "commits", rtl::WideToUtf8(table), std::to_string(first)}));
      ASSERT_EQ(helpers.back()->Receive(), "ready");
    }
    for (auto& helper : helpers) helper->Send("go");
    {
      test::THelperProcess third({rtl::WideToUtf8(Name), "ledger", std::to_string(exitAfter)});
      const std::string answer = third.Receive();
      EXPECT_TRUE(answer.empty() || (exitAfter > 8 && answer == "committed")) << answer;
      ended += answer.empty() ? 1 : 0;
    }
    for (auto& helper : helpers) helper->Send("since");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<int32_t> committed;
    for (auto& helper : helpers) {
      const std::string answer = helper->Ask("stop");
      EXPECT_EQ(answer.rfind("done ", 0), 0u) << answer;
      std::istringstream done(answer.substr(std::min<std::size_t>(5, answer.size())));
      int32_t count = 0;
      int32_t longestMs = 0;
      int32_t refused = -1;
      done >> count >> longestMs >> refused;
      committed.push_back(count);
      EXPECT_EQ(refused, 0);
      // A dead holder's locks are noticed within a second; the rest is the
      // commit itself on a busy machine. A stall waits out lock timeouts.
      EXPECT_LT(longestMs, 2000);
    }
    helpers.clear();
    const std::vector<TSeen> seen = Seen();
    const std::vector<int32_t> third = Range(100, 119);
    std::vector<bool> thirdIn;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(rtl::WideToUtf8(Tables[i]));
      EXPECT_EQ(seen[i].Code, 0);
      std::vector<int32_t> expected = Before;
      if (std::includes(seen[i].Keys.begin(), seen[i].Keys.end(), third.begin(), third.end()))
        expected.insert(expected.end(), third.begin(), third.end());
      thirdIn.push_back(expected.size() > Before.size());
      if (i < 2) {
        for (int32_t key : Range(writers[i].second, writers[i].second + committed[i] - 1)) expected.push_back(key);
      }
      EXPECT_EQ(seen[i].Keys, expected);
    }
    EXPECT_EQ(thirdIn, std::vector<bool>(3, thirdIn[0]));
    // Pages the third took for its rows before its commit are lost space
    // (compact reclaims it); nothing else is found.
    for (const std::u16string& finding : Findings())
      EXPECT_NE(finding.find(u"is in use but belongs to nothing"), std::u16string::npos) << rtl::WideToUtf8(finding);
    if (HasFailure()) break;
  }
  EXPECT_GE(ended, 4);
}

// A process killed while it holds a record lock and a table's transaction
// lock: the locks go with it, and waiters with a long wait budget notice
// within a second instead of waiting it out.
TEST_F(CutShortCommitTest, LocksOfAKilledProcessGoAtOnce) {
  using Clock = std::chrono::steady_clock;
  CreateFile();
  test::THelperProcess helper({rtl::WideToUtf8(Name), "hold"});
  ASSERT_EQ(helper.Receive(), "held");
  std::unique_ptr<TADLLocalSession> session = Session(Name, false);
  session->LockParams() = {600, 100};
  session->SetConnected(true);
  {
    TOpenTable open(*session, Tables[0]);
    std::atomic<int64_t> killedAt{0};
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      killedAt = Clock::now().time_since_epoch().count();
      helper.Kill();
    });
    // The record lock first, then the table's write lock for the insert.
    ASSERT_TRUE(open.MoveTo(1));
    open.Edit();
    const auto edited = Clock::now();
    EXPECT_EQ(open.Post(false), 0);
    EXPECT_EQ(Insert(open, 600), 0);
    killer.join();
    EXPECT_LT(edited - Clock::time_point(Clock::duration(killedAt.load())), std::chrono::seconds(1));
  }
  session->SetConnected(false);
  std::vector<int32_t> keys = Before;
  keys.push_back(600);
  EXPECT_EQ(Seen()[0].Keys, keys);
}

// A writer killed while it waits for a table's transaction lock leaves its
// wait level in the lock file: a writer with a long wait budget goes on at
// once all the same, instead of backing off until its own level passes it.
TEST_F(CutShortCommitTest, AWriterKilledWhileWaitingHoldsNobodyBack) {
  using Clock = std::chrono::steady_clock;
  CreateFile();
  test::THelperProcess holder({rtl::WideToUtf8(Name), "hold"});
  ASSERT_EQ(holder.Receive(), "held");
  {
    test::THelperProcess waiter({rtl::WideToUtf8(Name), "commits", rtl::WideToUtf8(Tables[0]), "1000"});
    ASSERT_EQ(waiter.Receive(), "ready");
    waiter.Send("go");
    // Each of its waits lasts its whole budget of a second: it is killed
    // half-way through the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    waiter.Kill();
  }
  holder.Kill();
  std::unique_ptr<TADLLocalSession> session = Session(Name, false);
  session->LockParams() = {600, 100};
  session->SetConnected(true);
  {
    TOpenTable open(*session, Tables[0]);
    const auto started = Clock::now();
    EXPECT_EQ(Insert(open, 600), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
  }
  session->SetConnected(false);
}

// The file may not grow past its size: the transaction is refused whole,
// the tables stay as they were, and the same transaction commits once the
// limit is lifted.
TEST_F(CutShortCommitTest, AFileSizeLimitRefusesTheWholeTransaction) {
  CreateFile();
  std::unique_ptr<TADLLocalSession> session = Session(Name, false);
  session->SetConnected(true);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(std::filesystem::path(rtl::WideToUtf8(Name))));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  session->StartTransaction();
  // The refusal's text: the write error's system code and the file's name.
  std::u16string failure;
  for (int32_t round = 0; round < 6 && failure.empty(); ++round) {
    TOpenTable open(*session, Tables[round % 3]);
    for (int32_t id = 1000 * (round + 1); id < 1000 * (round + 1) + 200 && failure.empty(); ++id)
      if (Insert(open, id) != 0) failure = open.Cursor().ErrorMessage();
  }
  if (failure.empty()) {
    try {
      session->Commit(false);
    } catch (const EADLException& e) {
      failure = e.Message();
    }
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_NE(failure.find(u"ErrorCode:" + rtl::Utf8ToWide(std::to_string(EFBIG))), std::u16string::npos)
      << rtl::WideToUtf8(failure);
  EXPECT_NE(failure.find(u"'" + Name + u"'"), std::u16string::npos) << rtl::WideToUtf8(failure);
  if (session->InTransaction()) session->Rollback();
  for (const TSeen& seen : Seen()) {
    EXPECT_EQ(seen.Code, 0);
    EXPECT_EQ(seen.Keys, Before);
  }
  session->StartTransaction();
  ASSERT_TRUE(AddRows(*session));
  session->Commit(false);
  session->SetConnected(false);
  for (const TSeen& seen : Seen()) EXPECT_EQ(seen.Keys, After());
  EXPECT_EQ(Findings(), std::vector<std::u16string>{});
}

}  // namespace
}  // namespace adl
