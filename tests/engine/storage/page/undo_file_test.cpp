// The undo file on its own: what a rollback of an orphaned file writes back,
// and that a file cut or damaged anywhere is refused whole rather than
// taken back in part. An orphan is made as a copy of this process's file
// under another process id: nobody holds its owner lock.
#include "engine/storage/page/undo_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rtl/file/file_handle.h"
#include "rtl/text/code_page.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

class UndoFileTest : public ::testing::Test {
protected:
  // The bytes of this process's own file.
  std::string OwnFile() {
    const std::vector<std::u16string> files = TADLUndoFile::FilesOf(Database);
    EXPECT_EQ(files.size(), 1u);
    return ReadFileBytes(files.at(0));
  }
  void PlaceOrphan(const std::string& bytes) { WriteFileBytes(Database + u".undo.1", bytes); }
  TADLUndoFile::TRollBack RollBack() {
    Written.clear();
    Freed.clear();
    TADLUndoFile::TTarget target;
    target.Write = [this](int64_t position, std::span<const uint8_t> bytes) {
      Written.emplace_back(position, std::string(bytes.begin(), bytes.end()));
    };
    target.Flush = [] {};
    target.FreePages = [this](const std::vector<int32_t>& pages) { Freed = pages; };
    return TADLUndoFile::RollBackOrphans(Database, target);
  }
  static std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
  bool OrphanLeft() { return std::filesystem::exists(rtl::WideToUtf8(Database + u".undo.1")); }

  TempDir Dir;
  std::u16string Database = Dir.File("db.adb");
  std::vector<std::pair<int64_t, std::string>> Written;
  std::vector<int32_t> Freed;
};

TEST_F(UndoFileTest, AnInterruptedCommitIsWrittenBackNewestFirst) {
  TADLUndoFile undo(Database);
  // A longer commit first, complete: its entries stay behind the next one's.
  undo.Begin();
  for (int64_t at : {4096, 8192, 12288, 16384}) undo.KeepBytes(at, Bytes(std::string(100, 'x')));
  undo.Complete();
  PlaceOrphan(OwnFile());
  EXPECT_EQ(RollBack(), TADLUndoFile::rbNothing);
  EXPECT_TRUE(Written.empty());
  EXPECT_FALSE(OrphanLeft());

  undo.Begin();
  undo.KeepBytes(4096, Bytes(std::string(100, 'a')));
  undo.KeepTakenPage(7);
  undo.KeepBytes(4100, Bytes(std::string(10, 'b')));
  PlaceOrphan(OwnFile());
  EXPECT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
  const std::vector<std::pair<int64_t, std::string>> expected = {{4100, std::string(10, 'b')},
                                                                 {4096, std::string(100, 'a')}};
  EXPECT_EQ(Written, expected);
  EXPECT_EQ(Freed, std::vector<int32_t>{7});
  EXPECT_FALSE(OrphanLeft());
  // The owner's own file is left alone while it lives.
  EXPECT_EQ(TADLUndoFile::FilesOf(Database).size(), 1u);
}

// The owner ended but is not reaped yet, so a process of its id is still
// listed, while another process takes its commit back (holding the file's
// lock bytes): the look waits for it to finish instead of passing over the
// file and letting its caller build on the half-restored tables.
TEST_F(UndoFileTest, ATakeBackUnderWayIsWaitedForWhileTheDeadOwnerIsStillListed) {
  TADLUndoFile undo(Database);
  undo.Begin();
  undo.KeepBytes(4096, Bytes(std::string(100, 'a')));
  const std::string running = OwnFile();
  undo.Complete();
  const std::string idle = OwnFile();
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  const std::u16string orphan = Database + u".undo." + rtl::Utf8ToWide(std::to_string(ended));
  WriteFileBytes(orphan, running);
  std::atomic<bool> takenBack = false;
  std::atomic<bool> locked = false;
  std::thread taker([&] {
    rtl::TFileHandle handle(orphan, rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcOpenExisting, true});
    ASSERT_TRUE(handle.LockFile(1, 1));
    ASSERT_TRUE(handle.LockFile(0, 1));
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // What a finished take-back leaves: no commit to take back.
    WriteFileBytes(orphan, idle);
    takenBack = true;
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(RollBack(), TADLUndoFile::rbNothing);
  EXPECT_TRUE(takenBack);
  EXPECT_TRUE(Written.empty());
  taker.join();
  int status = 0;
  EXPECT_EQ(::waitpid(ended, &status, 0), ended);
}

// A record's write cut short by the process's end, at any byte of the bytes
// and end entry that go behind the last end entry (a kept page crossing
// memory pages of the file among them): the file still reads as the
// complete records before it; once the head is written it reads with the
// record. No end entry, where the next head goes, crosses a page of the
// file.
TEST_F(UndoFileTest, ARecordCutShortLeavesTheRecordsBeforeIt) {
  TADLUndoFile undo(Database);
  undo.Begin();
  // The first record's end entry would cross the first page: an empty
  // record moves it on. The second, a whole page, crosses the next.
  const std::string first(4030, 'a');
  const std::string second(4096, 'b');
  const std::string third(10, 'c');
  // Each step: the record's head's place, its keeping, and what the file
  // takes back without the record and with it.
  struct TStep {
    std::size_t Head;
    std::function<void()> Keep;
    std::vector<std::pair<int64_t, std::string>> Without, With;
  };
  const std::size_t secondHead = TADLUndoFile::HeaderSize + 2 * TADLUndoFile::EntryHeadSize + first.size();
  const std::size_t thirdHead = secondHead + TADLUndoFile::EntryHeadSize + second.size();
  const TStep steps[] = {
      {TADLUndoFile::HeaderSize, [&] { undo.KeepBytes(0, Bytes(first)); }, {}, {{0, first}}},
      {secondHead, [&] { undo.KeepBytes(4096, Bytes(second)); }, {{0, first}}, {{4096, second}, {0, first}}},
      {thirdHead, [&] { undo.KeepTakenPage(5); }, {{4096, second}, {0, first}}, {{4096, second}, {0, first}}},
      {thirdHead + TADLUndoFile::EntryHeadSize, [&] { undo.KeepBytes(9000, Bytes(third)); },
       {{4096, second}, {0, first}}, {{9000, third}, {4096, second}, {0, first}}},
      // A run of pages in the writes of one record.
      {thirdHead + 3 * TADLUndoFile::EntryHeadSize + third.size(),
       [&] {
         const TADLUndoFile::TKept run[] = {{20480, Bytes(second)}, {24576, Bytes(first)}};
         undo.KeepAll(run);
       },
       {{9000, third}, {4096, second}, {0, first}},
       {{24576, first}, {20480, second}, {9000, third}, {4096, second}, {0, first}}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Head);
    const std::string before = OwnFile();
    // The head goes where the end entry was, which crosses no page.
    ASSERT_EQ(step.Head / 4096, (step.Head + TADLUndoFile::EntryHeadSize - 1) / 4096);
    step.Keep();
    const std::string after = OwnFile();
    ASSERT_GT(after.size(), step.Head + TADLUndoFile::EntryHeadSize);
    const std::size_t tail = step.Head + TADLUndoFile::EntryHeadSize;
    const std::size_t written = after.size() - tail;
    for (std::size_t cut = 0; cut <= written; ++cut) {
      SCOPED_TRACE(cut);
      std::string torn = before;
      if (torn.size() < tail + cut) torn.resize(tail + cut);
      torn.replace(tail, cut, after, tail, cut);
      PlaceOrphan(torn);
      ASSERT_EQ(RollBack(), step.Without.empty() ? TADLUndoFile::rbNothing : TADLUndoFile::rbRolledBack);
      ASSERT_EQ(Written, step.Without);
    }
    PlaceOrphan(after);
    EXPECT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
    EXPECT_EQ(Written, step.With);
  }
  EXPECT_EQ(Freed, std::vector<int32_t>{5});
}

// A record that fits with its end entry inside one page of the file goes
// in one write over the last end entry, which the system makes whole or not
// at all. Were it torn all the same, at any byte, the file would never read
// with the record half there: its checksum or length refuses the file, and
// nothing is written back.
TEST_F(UndoFileTest, ARecordInsideOnePageOfTheFileGoesInOneWrite) {
  TADLUndoFile undo(Database);
  undo.Begin();
  const std::string state(16, 's');
  const std::string page(2000, 'p');
  const std::string part(40, 'q');
  undo.KeepBytes(45389, Bytes(state));
  struct TStep {
    std::function<void()> Keep;
    std::vector<std::pair<int64_t, std::string>> Without, With;
  };
  const TStep steps[] = {
      {[&] { undo.KeepBytes(8192, Bytes(page)); }, {{45389, state}}, {{8192, page}, {45389, state}}},
      {[&] { undo.KeepTakenPage(12); }, {{8192, page}, {45389, state}}, {{8192, page}, {45389, state}}},
      {[&] {
         const TADLUndoFile::TKept run[] = {{100, Bytes(state)}, {200, Bytes(part)}};
         undo.KeepAll(run);
       },
       {{8192, page}, {45389, state}},
       {{200, part}, {100, state}, {8192, page}, {45389, state}}},
  };
  for (const TStep& step : steps) {
    const std::string before = OwnFile();
    step.Keep();
    const std::string after = OwnFile();
    // The write starts where the last end entry was and ends the file.
    const std::size_t from =
        static_cast<std::size_t>(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
    SCOPED_TRACE(from);
    ASSERT_EQ(from, before.size() - TADLUndoFile::EntryHeadSize);
    ASSERT_EQ(from / 4096, (after.size() - 1) / 4096);
    PlaceOrphan(before);
    ASSERT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
    ASSERT_EQ(Written, step.Without);
    for (std::size_t cut = 1; cut < after.size() - from; ++cut) {
      SCOPED_TRACE(cut);
      std::string torn = before;
      if (torn.size() < from + cut) torn.resize(from + cut);
      torn.replace(from, cut, after, from, cut);
      PlaceOrphan(torn);
      ASSERT_EQ(RollBack(), TADLUndoFile::rbDamaged);
      ASSERT_TRUE(Written.empty());
    }
    PlaceOrphan(after);
    ASSERT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
    ASSERT_EQ(Written, step.With);
  }
  EXPECT_EQ(Freed, std::vector<int32_t>{12});
}

// Cut at every length, or any byte changed: nothing is written back, and
// the file stays for the repair to report.
TEST_F(UndoFileTest, AFileCutOrDamagedAnywhereIsRefusedWhole) {
  TADLUndoFile undo(Database);
  undo.Begin();
  for (int64_t at : {4096, 8192, 12288}) undo.KeepBytes(at, Bytes(std::string(40, 'x')));
  undo.Complete();
  undo.Begin();
  undo.KeepBytes(4096, Bytes(std::string(40, 'a')));
  undo.KeepTakenPage(9);
  const std::string running = OwnFile();
  // The running commit's entries end before the earlier commit's.
  const std::size_t end = TADLUndoFile::HeaderSize + 3 * TADLUndoFile::EntryHeadSize + 40;
  ASSERT_GT(running.size(), end);
  for (std::size_t size = 1; size < end; ++size) {
    SCOPED_TRACE(size);
    PlaceOrphan(running.substr(0, size));
    EXPECT_EQ(RollBack(), TADLUndoFile::rbDamaged);
    EXPECT_TRUE(Written.empty());
    EXPECT_TRUE(OrphanLeft());
  }
  for (std::size_t at = 0; at < end; ++at) {
    SCOPED_TRACE(at);
    std::string damaged = running;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    PlaceOrphan(damaged);
    EXPECT_EQ(RollBack(), TADLUndoFile::rbDamaged);
    EXPECT_TRUE(Written.empty());
  }
  PlaceOrphan(running);
  EXPECT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
  EXPECT_EQ(Written.size(), 1u);
  EXPECT_EQ(Freed, std::vector<int32_t>{9});
}

// What a write cut short by the process's end leaves: a record's bytes
// partly those an earlier commit wrote there, or words out of their order.
// The checksum refuses either.
TEST_F(UndoFileTest, ARecordTornToStaleOrReorderedBytesIsRefused) {
  const std::string earlier = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
  const std::string later = "NMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba9876543210";
  TADLUndoFile undo(Database);
  undo.Begin();
  undo.KeepBytes(4096, Bytes(earlier));
  undo.Complete();
  undo.Begin();
  undo.KeepBytes(4096, Bytes(later));
  const std::string running = OwnFile();
  const std::size_t bytesAt = TADLUndoFile::HeaderSize + TADLUndoFile::EntryHeadSize;
  ASSERT_EQ(running.substr(bytesAt, later.size()), later);
  struct TCase {
    const char* Name;
    std::size_t At;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"second half stale", bytesAt + 24, earlier.substr(24, 26)},
      {"one word stale", bytesAt + 8, earlier.substr(8, 8)},
      {"two words swapped", bytesAt, later.substr(8, 8) + later.substr(0, 8)},
      {"tail stale", bytesAt + 48, earlier.substr(48, 2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string torn = running;
    torn.replace(c.At, c.Bytes.size(), c.Bytes);
    ASSERT_NE(torn, running);
    PlaceOrphan(torn);
    EXPECT_EQ(RollBack(), TADLUndoFile::rbDamaged);
    EXPECT_TRUE(Written.empty());
  }
  PlaceOrphan(running);
  EXPECT_EQ(RollBack(), TADLUndoFile::rbRolledBack);
  ASSERT_EQ(Written.size(), 1u);
  EXPECT_EQ(Written[0], std::make_pair(int64_t{4096}, later));
}

}  // namespace
}  // namespace adl
