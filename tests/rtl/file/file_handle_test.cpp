/*
 * Exercises TFileHandle on a real ten-byte file that the fixture creates anew for each test: share
 * modes, positioned transfers, byte locks and the in-use query. Conflicts are provoked in two
 * ways, between two handles of this process and between this process and a forked child. Parent
 * and child keep in step by exchanging single characters, and the child reports its outcome as an
 * exit code. The order of those messages is what makes the results across processes predictable,
 * so a step must not move past the send or receive that guards it.
 */
#include "rtl/file/file_handle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "support/blocked_locks.h"
#include "support/child_process.h"
#include "rtl/base/exceptions.h"
#include "support/temp_dir.h"

namespace {

using rtl::TFileHandle;
using rtl::TFileMode;

// Denies nothing, so several handles can be open together and meet only in their byte locks. It
// asks for write access because a plain read-only handle cannot lock.
constexpr TFileMode kShared{rtl::faReadWrite, rtl::fsDenyNone};

class FileHandleTest : public ::testing::Test {
protected:
  // The creating handle is exclusive but local, so it is closed before the test body runs and
  // blocks none of its opens.
  void SetUp() override {
    TFileHandle create(Name, {rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateNew});
    create.Write("0123456789", 10, 0);
  }

  // The errno an open raises, 0 when it succeeds.
  int OpenError(const TFileMode& mode) {
    try {
      // The probe handle closes on return, so a successful probe leaves no share record behind to
      // disturb the next open.
      TFileHandle h(Name, mode);
      return 0;
    } catch (const rtl::EOSError& e) {
      return e.ErrorCode();
    }
  }

  // Must stay ahead of Name, whose initializer calls Dir.File; members are initialized in the
  // order of declaration.
  TempDir Dir;
  std::u16string Name = Dir.File("data.adb");
};

// One pair of opens: SecondOpens tells whether Second is allowed while First is still open. Some
// pairs appear in both orders, because a new open must respect the earlier share mode and its own
// share mode must fit the access already granted.
struct ShareCase {
  const char* Title;
  TFileMode First;
  TFileMode Second;
  bool SecondOpens;
};

TEST_F(FileHandleTest, ShareModesDecideWhetherASecondOpenIsAllowed) {
  using namespace rtl;
  const ShareCase cases[] = {
      {"exclusive keeps readers out", {faReadWrite, fsExclusive}, {faRead, fsDenyNone}, false},
      {"exclusive refused while a reader has it",
       {faRead, fsDenyNone},
       {faRead, fsExclusive},
       false},
      {"two exclusive opens", {faRead, fsExclusive}, {faRead, fsExclusive}, false},
      {"deny-write keeps writers out", {faRead, fsDenyWrite}, {faReadWrite, fsDenyNone}, false},
      {"deny-write lets readers in", {faRead, fsDenyWrite}, {faRead, fsDenyNone}, true},
      {"deny-write refused while a writer has it",
       {faWrite, fsDenyNone},
       {faRead, fsDenyWrite},
       false},
      {"two deny-write readers", {faRead, fsDenyWrite}, {faRead, fsDenyWrite}, true},
      {"deny-read keeps readers out", {faWrite, fsDenyRead}, {faRead, fsDenyNone}, false},
      {"deny-read lets writers in", {faWrite, fsDenyRead}, {faWrite, fsDenyNone}, true},
      {"shared opens", {faReadWrite, fsDenyNone}, {faReadWrite, fsDenyNone}, true},
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.Title);
    TFileHandle first(Name, c.First);
    EXPECT_EQ(OpenError(c.Second), c.SecondOpens ? 0 : EBUSY);
    first.Close();
    EXPECT_EQ(OpenError(c.Second), 0) << "the share records must end with the handle";
  }
}

TEST_F(FileHandleTest, CreatingOverAnExclusivelyOpenFileKeepsItsData) {
  TFileHandle owner(Name, {rtl::faReadWrite, rtl::fsExclusive});
  // fcCreateAlways would empty the file, so the share check has to come before any truncation. The
  // size of 10 below shows that the refused open changed nothing.
  EXPECT_EQ(OpenError({rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateAlways}), EBUSY);
  EXPECT_EQ(owner.Size(), 10);
  owner.Close();
  EXPECT_EQ(OpenError({rtl::faReadWrite, rtl::fsExclusive, rtl::fcCreateAlways}), 0);
  EXPECT_EQ(TFileHandle(Name, {}).Size(), 0);
}

TEST_F(FileHandleTest, PlatformOpenModeNumbers) {
  using namespace rtl;
  TFileMode create = FileModeFromOpenMode(fmCreate);
  EXPECT_EQ(create.Access, faReadWrite);
  EXPECT_EQ(create.Share, fsExclusive);
  EXPECT_EQ(create.Creation, fcCreateAlways);
  // Share bits given along with fmCreate replace the exclusive default seen above.
  EXPECT_EQ(FileModeFromOpenMode(fmCreate | fmShareDenyWrite).Share, fsDenyWrite);
  TFileMode open = FileModeFromOpenMode(fmOpenWrite | fmShareDenyRead);
  EXPECT_EQ(open.Access, faWrite);
  EXPECT_EQ(open.Share, fsDenyRead);
  EXPECT_EQ(open.Creation, fcOpenExisting);
  EXPECT_EQ(FileModeFromOpenMode(fmOpenReadWrite | fmShareDenyNone).Share, fsDenyNone);
  EXPECT_EQ(FileModeFromOpenMode(fmOpenRead | fmShareExclusive).Share, fsExclusive);
  EXPECT_EQ(FileModeFromOpenMode(fmOpenRead).Share, fsExclusive);  // compat shares nothing
  // Numbers that match no known mode raise an error instead of falling back to some default.
  EXPECT_THROW(FileModeFromOpenMode(0x0003), EOSError);
  EXPECT_THROW(FileModeFromOpenMode(0x0050), EOSError);
}

TEST_F(FileHandleTest, TransfersAtLargeOffsetsAndTheEndOfFile) {
  TFileHandle h(Name, kShared);
  // The cast comes before the shift because 5 << 30 does not fit in a 32-bit int. The write there
  // stretches the ten-byte file to far + 2 bytes and leaves a hole from offset 10 on.
  const int64_t far = int64_t{5} << 30;  // past 4 GiB: offsets are 64-bit
  EXPECT_EQ(h.Write("xy", 2, far), 2);
  EXPECT_EQ(h.Size(), far + 2);
  char buffer[8] = {};
  EXPECT_EQ(h.Read(buffer, 8, far), 2);  // short at the end of the file
  EXPECT_EQ(std::string(buffer, 2), "xy");
  // Reading at the very end returns 0 and does not throw, so callers must look at the count.
  EXPECT_EQ(h.Read(buffer, 4, far + 2), 0);
  EXPECT_EQ(h.Read(buffer, 4, 10), 4);  // the hole reads as zeros
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  h.SetSize(3);
  EXPECT_EQ(h.Size(), 3);
  EXPECT_EQ(h.Read(buffer, 8, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  h.Flush();
}

// A gathered write puts its pieces back to back, empty ones included, also
// when there are more than one system call takes.
TEST_F(FileHandleTest, AGatheredWriteLaysItsPiecesBackToBack) {
  TFileHandle h(Name, kShared);
  std::vector<std::vector<uint8_t>> bytes;
  // Piece lengths cycle through 0, 1 and 2, so 1500 pieces hold 500 * 3 = 1500 bytes. Linux takes
  // at most 1024 pieces in one call, hence at least two calls are needed. The fill value changes
  // from piece to piece, so a lost or misplaced piece shows up.
  for (int i = 0; i < 1500; ++i) bytes.push_back(std::vector<uint8_t>(i % 3, static_cast<uint8_t>(i)));
  std::vector<std::span<const uint8_t>> pieces(bytes.begin(), bytes.end());
  std::vector<uint8_t> expected;
  for (const auto& piece : bytes) expected.insert(expected.end(), piece.begin(), piece.end());
  // Starting at offset 7 leaves "0123456" in front, which the read from offset 0 checks along with
  // the pieces.
  EXPECT_EQ(h.WriteGathered(pieces, 7), static_cast<int64_t>(expected.size()));
  std::vector<uint8_t> read(expected.size() + 7);
  EXPECT_EQ(h.Read(read.data(), static_cast<int64_t>(read.size()), 0), static_cast<int64_t>(read.size()));
  EXPECT_EQ(std::string(read.begin(), read.begin() + 7), "0123456");
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read.begin() + 7));
  TFileHandle reader(Name, {rtl::faRead, rtl::fsDenyNone});
  EXPECT_THROW(reader.WriteGathered(pieces, 0), rtl::EOSError);
}

TEST_F(FileHandleTest, AccessIsEnforcedPerHandle) {
  TFileHandle reader(Name, {rtl::faRead, rtl::fsDenyNone});
  try {
    reader.Write("x", 1, 0);
    FAIL() << "a read-only handle wrote";
  } catch (const rtl::EOSError& e) {
    // The error carries the system's own code and text: the descriptor itself was opened for
    // reading only.
    EXPECT_EQ(e.ErrorCode(), EBADF);
    EXPECT_NE(std::string(e.what()).find("Bad file descriptor"), std::string::npos);
  }
  EXPECT_THROW(reader.SetSize(0), rtl::EOSError);
  TFileHandle writer(Name, {rtl::faWrite, rtl::fsDenyNone});
  char c;
  EXPECT_THROW(writer.Read(&c, 1, 0), rtl::EOSError);
  EXPECT_EQ(OpenError({rtl::faRead, rtl::fsDenyNone, rtl::fcOpenExisting}), 0);
  EXPECT_THROW(TFileHandle(Dir.File("missing"), {}), rtl::EOSError);
}

// Classic POSIX record locks never conflict within one process, so refusals between two handles
// here cannot come from them alone.
TEST_F(FileHandleTest, ByteLocksConflictBetweenHandlesOfOneProcess) {
  TFileHandle a(Name, kShared);
  TFileHandle b(Name, kShared);
  ASSERT_TRUE(a.LockFile(100, 10));
  // The first handle holds bytes 100 to 109. A request for 105 falls inside, and 95 with length 6
  // reaches exactly byte 100, while 110 is the first free byte after the range.
  EXPECT_FALSE(b.LockFile(105, 1));
  EXPECT_FALSE(b.LockFile(95, 6));
  EXPECT_TRUE(b.LockFile(110, 1));  // adjacent, not overlapping
  EXPECT_FALSE(a.LockFile(110, 1));
  // The query reports a range held by another handle, not just the asking handle's own.
  EXPECT_TRUE(a.IsRangeLocked(110, 1));
  EXPECT_TRUE(b.IsRangeLocked(100, 1));
  EXPECT_FALSE(b.IsRangeLocked(111, 100));
}

TEST_F(FileHandleTest, TheSameHandleCannotLockAByteTwice) {
  TFileHandle a(Name, kShared);
  ASSERT_TRUE(a.LockFile(7, 1));
  EXPECT_FALSE(a.LockFile(7, 1));
  // A request that merely contains an already held byte is refused as well: 0 to 99 covers byte 7.
  EXPECT_FALSE(a.LockFile(0, 100));
  EXPECT_TRUE(a.IsRangeLocked(7, 1));
  // Unlocking takes exactly the range that was locked.
  EXPECT_FALSE(a.UnlockFile(7, 2));
  EXPECT_TRUE(a.UnlockFile(7, 1));
  EXPECT_FALSE(a.UnlockFile(7, 1));
  EXPECT_FALSE(a.IsRangeLocked(7, 1));
  EXPECT_TRUE(a.LockFile(7, 1));
}

// Several ranges of one handle go in one release; a range reaching out of
// the span, or one of another handle in it, leaves everything held.
TEST_F(FileHandleTest, RangesWithinASpanAreReleasedTogether) {
  TFileHandle a(Name, kShared);
  TFileHandle b(Name, kShared);
  ASSERT_TRUE(a.LockFile(10, 1));
  ASSERT_TRUE(a.LockFile(11, 1));
  // This range covers bytes 14 and 15, so the span 10 to 14 cuts through it. That release fails as
  // a whole, and 10 and 11 stay locked too.
  ASSERT_TRUE(a.LockFile(14, 2));
  EXPECT_FALSE(a.UnlockFileRanges(20, 5));
  EXPECT_FALSE(a.UnlockFileRanges(10, 5));
  EXPECT_TRUE(a.IsRangeLocked(14, 1));
  EXPECT_TRUE(a.UnlockFileRanges(10, 2));
  EXPECT_TRUE(b.LockFile(10, 2));
  // Bytes 10 and 11 now belong to the other handle. The call must fail and leave that lock in
  // place.
  EXPECT_FALSE(a.UnlockFileRanges(10, 2));
  EXPECT_TRUE(b.IsRangeLocked(10, 2));
  // The span 12 to 15 may begin with unlocked bytes; what counts is that each range it touches
  // lies wholly inside and belongs to this handle.
  EXPECT_TRUE(a.UnlockFileRanges(12, 4));
  EXPECT_FALSE(a.IsRangeLocked(14, 2));
  EXPECT_TRUE(b.LockFile(14, 2));
}

TEST_F(FileHandleTest, ALockDiesWithItsHandle) {
  TFileHandle b(Name, kShared);
  {
    // The inner scope ends this handle by destruction; further down, Close on the other one must
    // free its byte just the same.
    TFileHandle a(Name, kShared);
    ASSERT_TRUE(a.LockFile(0, 4));
    EXPECT_FALSE(b.LockFile(2, 1));
  }
  EXPECT_TRUE(b.LockFile(2, 1));
  auto c = std::make_unique<TFileHandle>(Name, kShared);
  EXPECT_FALSE(c->LockFile(2, 1));
  b.Close();
  EXPECT_TRUE(c->LockFile(2, 1));
}

TEST_F(FileHandleTest, LockRangesAreChecked) {
  TFileHandle a(Name, kShared);
  EXPECT_THROW(a.LockFile(0, 0), rtl::EOSError);
  EXPECT_THROW(a.LockFile(-1, 1), rtl::EOSError);
  EXPECT_THROW(a.LockFile(rtl::kMaxLockOffset, 1), rtl::EOSError);  // the share records
  // The last byte open to callers; a range may not reach kMaxLockOffset itself.
  EXPECT_TRUE(a.LockFile(rtl::kMaxLockOffset - 1, 1));
  TFileHandle reader(Name, {rtl::faRead, rtl::fsDenyNone});
  EXPECT_THROW(reader.LockFile(0, 1), rtl::EOSError) << "no descriptor to lock with";
}

TEST_F(FileHandleTest, AReadOnlyHandleTakesItsLocksOnASecondDescriptor) {
  // The fourth member asks for locking on a read-only handle. It adds the ability to lock but no
  // right to write, so Write still throws.
  TFileHandle reader(Name, {rtl::faRead, rtl::fsDenyNone, rtl::fcOpenExisting, true});
  TFileHandle writer(Name, kShared);
  ASSERT_TRUE(reader.LockFile(50, 2));
  EXPECT_FALSE(writer.LockFile(51, 1));
  EXPECT_THROW(reader.Write("x", 1, 0), rtl::EOSError);
  char buffer[10];
  EXPECT_EQ(reader.Read(buffer, 10, 0), 10);
  reader.Close();
  EXPECT_TRUE(writer.LockFile(51, 1));
}

TEST_F(FileHandleTest, AForkedChildCannotTakeAByteTheParentHolds) {
  TFileHandle parent(Name, kShared);
  ASSERT_TRUE(parent.LockFile(100, 1));
  ChildProcess child([&](ChildProcess& self) {
    // The child has the parent's handle object but not its descriptors.
    TFileHandle own(Name, kShared);
    self.Send(own.LockFile(100, 1) ? 'y' : 'n');
    // Waits until the parent has closed its handle, so the second attempt cannot run too early.
    // Exit code 2 means an unexpected message, 3 a lock still refused.
    if (self.Receive() != 'c') return 2;
    return own.LockFile(100, 1) ? 0 : 3;
  });
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Receive(), 'n');
  parent.Close();
  child.Send('c');
  EXPECT_EQ(child.Wait(), 0) << "the child could not lock after the parent closed";
}

TEST_F(FileHandleTest, AWaitForAByteEndsWhenTheOtherProcessGivesItUp) {
  // The child is started before this process opens its handles and its waiter thread, so it
  // inherits neither.
  ChildProcess child([&](ChildProcess& self) {
    TFileHandle own(Name, kShared);
    self.Send(own.LockFile(40, 1) ? 'l' : 'n');
    if (self.Receive() != 'u') return 2;
    own.UnlockFile(40, 1);
    // Holds the child back until the waiter has returned with the lock; trying sooner could take
    // the byte first and spoil the result.
    self.Receive();
    // The parent's waiter has the byte now.
    return own.LockFile(40, 1) ? 3 : 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Receive(), 'l');
  TFileHandle mine(Name, kShared);
  TFileHandle other(Name, kShared);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = mine.WaitLockFile(40, 1) ? 1 : 0; });
  // Observed, not slept for: the waiter's request shows among the blocked ones.
  while (!SomeoneWaitsOn(Name)) std::this_thread::yield();
  EXPECT_EQ(result.load(), -1);
  // Meanwhile the byte counts as taken in this process, also for the
  // waiter's own handle, which would otherwise share the system's grant.
  EXPECT_FALSE(mine.LockFile(40, 1));
  EXPECT_FALSE(other.LockFile(40, 1));
  // Even the waiting call returns false at once here, because the byte is already spoken for
  // within this process.
  EXPECT_FALSE(other.WaitLockFile(40, 1));
  child.Send('u');
  waiter.join();
  EXPECT_EQ(result.load(), 1);
  child.Send('c');
  EXPECT_EQ(child.Wait(), 0);
  // The lock belongs to the handle, not to the thread that waited for it, so the main thread can
  // release it.
  EXPECT_TRUE(mine.UnlockFile(40, 1));
}

TEST_F(FileHandleTest, AWaitIsRefusedAtOnceForAByteOfThisProcess) {
  TFileHandle a(Name, kShared);
  TFileHandle b(Name, kShared);
  ASSERT_TRUE(a.WaitLockFile(10, 2)) << "a free byte is taken at once";
  // Byte 11 is part of the handle's own range, so a real wait would never end; the call returns
  // false instead.
  EXPECT_FALSE(a.WaitLockFile(11, 1));
  EXPECT_FALSE(b.WaitLockFile(10, 1));
  EXPECT_TRUE(a.UnlockFile(10, 2));
  EXPECT_TRUE(b.WaitLockFile(10, 1));
  EXPECT_THROW(b.WaitLockFile(-1, 1), rtl::EOSError);
}

TEST_F(FileHandleTest, ALockDiesWithItsProcess) {
  ChildProcess child([&](ChildProcess& self) {
    TFileHandle own(Name, kShared);
    self.Send(own.LockFile(30, 5) ? 'l' : 'n');
    self.Receive();  // held until killed
    return 0;
  });
  ASSERT_TRUE(child.Started());
  ASSERT_EQ(child.Receive(), 'l');
  TFileHandle mine(Name, kShared);
  // The child holds bytes 30 to 34, so 34 is the last one it covers.
  EXPECT_FALSE(mine.LockFile(34, 1));
  EXPECT_TRUE(mine.IsRangeLocked(30, 1));
  // The next check follows at once, so it relies on the child being gone when Kill returns.
  child.Kill();
  EXPECT_FALSE(mine.IsRangeLocked(30, 5));
  EXPECT_TRUE(mine.LockFile(34, 1));
}

TEST_F(FileHandleTest, ExclusiveOpenIsRefusedAcrossProcesses) {
  {
    TFileHandle exclusive(Name, {rtl::faReadWrite, rtl::fsExclusive});
    // The child returns the errno of its open as its exit code. Wait is called inside the block,
    // while the exclusive handle is still open.
    ChildProcess child([&](ChildProcess&) { return OpenError(kShared); });
    EXPECT_EQ(child.Wait(), EBUSY);
  }
  ChildProcess holder([&](ChildProcess& self) {
    TFileHandle shared(Name, {rtl::faRead, rtl::fsDenyNone});
    self.Send('o');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'o');
  // A reader that denies nothing still rules out an exclusive open, but not one that only denies
  // writing.
  EXPECT_EQ(OpenError({rtl::faReadWrite, rtl::fsExclusive}), EBUSY);
  EXPECT_EQ(OpenError({rtl::faRead, rtl::fsDenyWrite}), 0);
  holder.Send('q');
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(OpenError({rtl::faReadWrite, rtl::fsExclusive}), 0);
}

// A process that may only read the file: as root, a child that gives up its
// rights plays it.
TEST_F(FileHandleTest, AProcessThatMayOnlyReadCannotOpenForSharedLocking) {
  // Lets another user pass through the directory, so that the refusals below come from the file's
  // own read-only mode.
  ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(rtl::WideToUtf8(Name).c_str(), 0444), 0);
  ChildProcess child([&](ChildProcess&) {
    // The group has to go first: once the user id is given up, the process may no longer change
    // its group. Each exit code from 10 to 17 marks a different failing step.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    try {
      // Locking needs a descriptor open for writing, which this user cannot get. The open itself
      // therefore fails, rather than a later LockFile.
      TFileHandle h(Name, {rtl::faRead, rtl::fsDenyNone, rtl::fcOpenExisting, true});
      return 11;
    } catch (const rtl::EOSError& e) {
      if (e.ErrorCode() != EACCES) return 12;
      if (std::string(e.what()).find("can only be read") == std::string::npos) return 13;
    }
    if (OpenError(kShared) != EACCES) return 14;
    // Reading without locks still works, and shares like any other open.
    TFileHandle reader(Name, {rtl::faRead, rtl::fsDenyWrite});
    char c = 0;
    if (reader.Read(&c, 1, 0) != 1 || c != '0') return 15;
    try {
      reader.LockFile(0, 1);
      return 16;
    } catch (const rtl::EOSError& e) {
      if (e.ErrorCode() != EBADF) return 17;
    }
    return 0;
  });
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(FileHandleTest, InUseWhileAnyHandleIsOpen) {
  EXPECT_FALSE(rtl::IsFileInUse(Name));
  {
    // Even a reader that denies nothing counts as use.
    TFileHandle h(Name, {rtl::faRead, rtl::fsDenyNone});
    EXPECT_TRUE(rtl::IsFileInUse(Name));
  }
  EXPECT_FALSE(rtl::IsFileInUse(Name));
  // A file that does not exist is reported as not in use, without an exception.
  EXPECT_FALSE(rtl::IsFileInUse(Dir.File("missing")));
}

}  // namespace
