// The database file: mode and state checks, checked transfers with the
// fault seam, byte locks, and the search for a database header inside a
// longer file.
#include "engine/storage/file/database_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/system/constants.h"
#include "engine/storage/file/database_header.h"
#include "engine/storage/file/file_faults.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;

// The stored bytes of a minimal valid database header.
std::string HeaderBytes(double version = 16.0) {
  TADLDBHeader header;
  header.Signature = DatabaseFileSignature;
  header.Version = version;
  // Sized up front, because the writer fills the string's own memory through the span and cannot
  // make it longer.
  std::string bytes(TADLDBHeader::Size, '\0');
  rtl::TByteWriter writer(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  header.WriteFields(writer);
  return bytes;
}

std::string Signature() { return std::string(DatabaseFileSignature.begin(), DatabaseFileSignature.end()); }

// Dir is declared before Name, whose initializer uses it, and before File, so File is destroyed
// while Dir still exists.
class DatabaseFileTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("db.adb");
  TADLDatabaseFile File;

  void Open(TADLShareMode share = smShared, TADLDatabaseFile* file = nullptr) {
    TADLAccessMode access = amReadWrite;
    (file ? file : &File)->OpenFile("", Name, access, share, false);
  }
};

// Follows one object through closed, open and closed again. The exact error codes are part of the
// check, and the steps build on each other.
TEST_F(DatabaseFileTest, OperationsCheckWhetherTheFileIsOpen) {
  char byte = 0;
  EXPECT_EQ(CodeOf([&] { File.ReadBuffer(&byte, 1, 0, 1); }), 30376);
  EXPECT_EQ(CodeOf([&] { File.LockByte(0, 1); }), 30376);
  EXPECT_EQ(CodeOf([&] { File.CreateAndOpenFile("", u""); }), 30374);
  TADLAccessMode access = amReadWrite;
  TADLShareMode share = smShared;
  // The file does not exist yet. The last argument alone changes the error for that: 11351 with
  // false, 30364 with true.
  EXPECT_EQ(CodeOf([&] { File.OpenFile("", Name, access, share, false); }), 11351);
  EXPECT_EQ(CodeOf([&] { File.OpenFile("", Name, access, share, true); }), 30364);
  // The failed attempts must leave the object closed, or the creation that follows would be
  // refused with 30377.
  EXPECT_FALSE(File.IsOpened());
  File.CreateAndOpenFile("", Name);
  EXPECT_EQ(File.ShareMode(), smExclusive);
  EXPECT_EQ(CodeOf([&] { File.CreateAndOpenFile("", Name); }), 30377);
  EXPECT_EQ(CodeOf([&] { File.DeleteFile(); }), 30377);
  File.CloseFile();
  File.DeleteFile();
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(Name)));
}

TEST_F(DatabaseFileTest, ReadsUpToTheLastByteAndNoFurther) {
  WriteFileBytes(Name, "abcdef");
  Open();
  char bytes[6] = {};
  // Offset 5 is the last of the six bytes, so the position afterwards is 6, the end of the file.
  File.ReadBuffer(bytes, 1, 5, 1);
  EXPECT_EQ(bytes[0], 'f');
  EXPECT_EQ(File.Position(), 6);
  // Two bytes from offset 5 would need a seventh. The error is 11673 and not the code 1 passed in
  // the call.
  EXPECT_EQ(CodeOf([&] { File.ReadBuffer(bytes, 2, 5, 1); }), 11673);
  File.WriteBuffer("xy", 2, 8, 1);  // past the end: the file grows
  // Two bytes written at offset 8 end at 10, which leaves a gap after the old end at 6.
  EXPECT_EQ(File.Size(), 10);
  File.SetSize(3);
  EXPECT_EQ(ReadFileBytes(Name), "abc");
}

TEST_F(DatabaseFileTest, FaultSeamFailsWritesAndFlushesWithTheCallersCode) {
  WriteFileBytes(Name, "........");
  Open();
  TADLFileFaults faults;
  // The numbers count calls: the second write fails, the third stops short, and the first flush
  // fails.
  faults.FailWrite = 2;
  faults.ShortWrite = 3;
  faults.FailFlush = 1;
  // A global pointer to a local variable: it has to be cleared before the test ends, or later file
  // operations would use a dead object.
  DatabaseFileFaults = &faults;
  File.WriteBuffer("1111", 4, 0, 4242);
  EXPECT_EQ(CodeOf([&] { File.WriteBuffer("2222", 4, 4, 4242); }), 4242);
  EXPECT_EQ(CodeOf([&] { File.WriteBuffer("3333", 4, 4, 4343); }), 4343);
  EXPECT_EQ(CodeOf([&] { File.FlushFileBuffers(); }), 30379);
  DatabaseFileFaults = nullptr;
  // The first write is complete, the failed second one left no trace, and the third wrote two of
  // its four bytes before it reported the error. The last two dots are the original content.
  EXPECT_EQ(ReadFileBytes(Name), "111133..");
}

TEST_F(DatabaseFileTest, ByteLocksExcludeEveryHandleAndEndWithTheHandle) {
  WriteFileBytes(Name, std::string(400, '\0'));
  Open();
  ASSERT_TRUE(File.LockByte(330, 1));
  EXPECT_FALSE(File.LockByte(330, 1));  // the same handle again
  TADLDatabaseFile other;
  Open(smShared, &other);
  EXPECT_FALSE(other.LockByte(330, 1));
  EXPECT_TRUE(other.IsByteLocked(330));
  // The region covers bytes 329 to 331 and so includes the locked one; the next region begins at
  // 331, just behind it.
  EXPECT_TRUE(other.IsRegionLocked(329, 3));
  EXPECT_FALSE(other.IsRegionLocked(331, 2));
  // Asking never releases a lock the caller holds.
  EXPECT_TRUE(File.IsByteLocked(330));
  // Still refused after File asked about its own byte, so the question did not drop the lock.
  EXPECT_FALSE(other.LockByte(330, 1));
  File.CloseFile();
  // Closing File ended its lock without an UnlockByte. After other gives the byte back, a second
  // unlock returns false because nothing is held.
  EXPECT_TRUE(other.LockByte(330, 1));
  EXPECT_TRUE(other.UnlockByte(330, 1));
  EXPECT_FALSE(other.UnlockByte(330, 1));
}

TEST_F(DatabaseFileTest, ExclusiveModeLocksNothing) {
  File.CreateAndOpenFile("", Name);
  EXPECT_TRUE(File.LockByte(330, 1));
  // In shared mode a second lock through the same handle is refused. Here both calls succeed,
  // since no lock is taken and none is reported afterwards.
  EXPECT_TRUE(File.LockByte(330, 1));
  EXPECT_FALSE(File.IsByteLocked(330));
  TADLDatabaseFile other;
  EXPECT_EQ(CodeOf([&] { Open(smShared, &other); }), 30364);
}

TEST_F(DatabaseFileTest, HeaderNeedsAByteAfterItAndAVersionInRange) {
  // Four headers of 298 bytes, the first three followed by one byte, so they start at 0, 299, 598
  // and 897. The versions are 16.0, 4.9, 100.0 and 16.0; the last header fails for want of a byte
  // after it, not for its version.
  WriteFileBytes(Name, HeaderBytes() + "x" + HeaderBytes(4.9) + "x" + HeaderBytes(100.0) + "x" + HeaderBytes());
  Open();
  EXPECT_TRUE(File.IsDBHeaderValid(0));
  EXPECT_FALSE(File.IsDBHeaderValid(299));
  EXPECT_FALSE(File.IsDBHeaderValid(2 * 299));
  EXPECT_FALSE(File.IsDBHeaderValid(3 * 299));  // exactly 298 bytes remain
  // From offset 1 on no valid header remains.
  EXPECT_EQ(File.GetOffsetToSignature(DatabaseFileSignature, 1), -1);
}

// Where the scan finds a header behind junk, relative to the 4096-byte
// chunks: across a boundary (2 bytes before it), at it and around it.
TEST_F(DatabaseFileTest, ScanFindsAHeaderWhereverItLies) {
  for (int junk : {4094, 4093, 4095, 4096, 4090, 4100, 5000, 8190, 0}) {
    SCOPED_TRACE(junk);
    std::string bytes(junk, 'j');
    // From offset 100 a whole header of 298 bytes still fits into 400 bytes of junk, so this match
    // is rejected for its content and not for lack of room. The scan has to go on behind it.
    if (junk >= 400) bytes.replace(100, 4, Signature());  // a false match first
    WriteFileBytes(Name, bytes + HeaderBytes() + "tail");
    // A new object for each round, closed at the end of it, before the next round writes the file
    // again.
    TADLDatabaseFile file;
    Open(smShared, &file);
    EXPECT_EQ(file.GetOffsetToSignature(DatabaseFileSignature, 0), junk);
  }
}

TEST_F(DatabaseFileTest, ScanReportsMissingSignature) {
  // The signature ends the file, so no complete header can follow it and the scan finds nothing.
  WriteFileBytes(Name, std::string(9000, 'j') + Signature());
  Open();
  EXPECT_EQ(File.GetOffsetToSignature(DatabaseFileSignature, 0), -1);
  // Any other signature: the first match counts.
  EXPECT_EQ(File.GetOffsetToSignature({'j', 'j', 'j', 'j'}, 10), 0);
}

}  // namespace
}  // namespace adl
