// Backups of a database file: the stored layout, round trips in every
// form, wrong keys, damaged and cut backups, and failures, aborts and kills
// at any point, after which the older backup and the database are whole.
#include "engine/storage/maintenance/backup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "rtl/base/little_endian.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/file/file_handle.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace {

using namespace adl;
using test::DatabaseErrorOf;

// Bytes that compress somewhat but not to nothing.
std::string DatabaseBytes(std::size_t size) {
  // The state starts from a fixed value and wraps as an unsigned 32-bit number, so equal sizes
  // give equal bytes in every run, and a shorter result is a prefix of a longer one. The tests
  // rely on this to compare whole files.
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245 + 12345;
    // Every seventh byte comes from the generator, the rest run through 'a' to 'm' by position:
    // index 0 takes a generated byte, index 1 gives 'b', index 7 is generated again.
    bytes[i] = static_cast<char>((i % 7 == 0) ? (state >> 16) : 'a' + i % 13);
  }
  return bytes;
}

// Results of two calls differ in the password alone, so a failure to open a backup can be put down
// to the password and not to the algorithm or mode.
TADLCryptoInfo Cipher(const char* password) {
  TADLCryptoInfo info;
  info.CryptoAlgorithm = craBlowfish;
  info.CryptoMode = acmCBC;
  info.Password = password;
  return info;
}

// Reads a little-endian value at a byte offset that need not be aligned. The range is not checked:
// offset plus the size of T must lie within bytes.
template <typename T>
T At(const std::string& bytes, std::size_t offset) {
  return rtl::GetLE<T>(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// Each test gets a fresh fixture with its own directory, a 250000-byte database file and two table
// names. The backup file does not exist until a test calls Backup.
class BackupTest : public ::testing::Test {
protected:
  void SetUp() override {
    FContent = DatabaseBytes(250000);
    WriteFileBytes(FDatabase, FContent);
    FTables.Add(u"Orders");
    FTables.Add(u"Items");
  }

  // Returns false when the progress callback asks to stop, while a failure arrives as an
  // exception; the tests tell the two apart.
  bool Backup(const TADLBackupParams& params, const TADLDatabaseProgress& progress = {}) {
    return BackupDatabaseFile(FDatabase, FTables, FBackup, params, progress);
  }
  bool Restore(const TADLCryptoInfo& crypto = {}, const TADLDatabaseProgress& progress = {}) {
    return RestoreDatabaseFile(FBackup, FDatabase, crypto, progress);
  }
  // Counts whatever is in the directory, so 2 means the database and the backup alone, and a third
  // entry would be a work file left behind.
  int FileCount() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FDir.Path())) ++count;
    return count;
  }

  // Must stay declared before the two paths, because members are initialised in declaration order
  // and both paths are built from it.
  TempDir FDir;
  const std::u16string FDatabase = FDir.File("data.adb");
  const std::u16string FBackup = FDir.File("data.bak");
  std::string FContent;
  TADLWideStringList FTables;
};

TEST_F(BackupTest, DefaultLayoutIsHeaderBlockAndTheFileUnchanged) {
  TADLBackupParams params;
  params.Description = u"Nightly";
  ASSERT_TRUE(Backup(params));
  const std::string backup = ReadFileBytes(FBackup);

  // The fixed header takes 306 bytes and its fields follow each other without gaps: 10 + 268 =
  // 278, then 8 bytes each to 286 and 294, then 4 bytes each to 298, 302 and 306.
  EXPECT_EQ(backup.substr(0, 4), "ADLB");
  EXPECT_EQ(At<int32_t>(backup, 4), 102400);
  EXPECT_EQ(backup[8], 0);
  EXPECT_EQ(backup[9], 1);
  EXPECT_EQ(backup.substr(10, 268), std::string(268, '\0'));
  EXPECT_GT(At<double>(backup, 278), 40000.0);
  EXPECT_EQ(At<int64_t>(backup, 286), 250000);
  EXPECT_EQ(At<int32_t>(backup, 294), 2);
  EXPECT_EQ(At<int32_t>(backup, 298), 14);
  const int32_t blockSize = At<int32_t>(backup, 302);
  const std::string block = backup.substr(306, static_cast<std::size_t>(blockSize));
  // The explicit length 18 is needed because the literal holds zero bytes: 4 for the count and 14
  // for seven UTF-16 characters. The table names add 15 bytes, so the block is 33 bytes and the
  // backup 306 + 33 + 250000 = 250339.
  EXPECT_EQ(block, std::string("\x0e\0\0\0N\0i\0g\0h\0t\0l\0y\0", 18) + "Orders\r\nItems\r\n");
  EXPECT_EQ(backup.size(), 306 + block.size() + FContent.size());
  EXPECT_EQ(backup.substr(306 + block.size()), FContent);
}

TEST_F(BackupTest, ANameNeedingUnicodeMakesTheWholeListUTF16) {
  FTables.Add(u"\u0416");
  ASSERT_TRUE(Backup({}));
  const std::string backup = ReadFileBytes(FBackup);
  const std::string block = backup.substr(306, static_cast<std::size_t>(At<int32_t>(backup, 302)));
  // With no description, the names start right after the four-byte count. The 34 bytes are a byte
  // order mark of 2, "Orders" with its line break 16, "Items" with its line break 14, and the last
  // name 2. No line break follows the last name here, yet the list read back below shows one.
  EXPECT_EQ(block.substr(4), std::string("\xFF\xFEO\0r\0d\0e\0r\0s\0\r\0\n\0I\0t\0e\0m\0s\0\r\0\n\0\x16\x04", 34));

  TADLWideStringList tables;
  GetBackupInfo(FBackup, {}, &tables);
  EXPECT_EQ(tables.Text(), u"Orders\r\nItems\r\n\u0416\r\n");
}

TEST_F(BackupTest, CompressedRecordsHoldBlockSizePiecesAndNoEmptyLast) {
  // The first size leaves a short last piece of 50000 bytes; the second is an exact multiple of
  // the block size, where a careless loop would write an empty third record.
  for (std::size_t size : {250000u, 200000u}) {
    SCOPED_TRACE(size);
    FContent = DatabaseBytes(size);
    WriteFileBytes(FDatabase, FContent);
    TADLBackupParams params;
    params.CompressionAlgorithm = acaZLIB;
    params.BlockSize = 100000;
    ASSERT_TRUE(Backup(params));
    const std::string backup = ReadFileBytes(FBackup);
    std::vector<int32_t> uncompressed;
    // Records start after the header and the description block. Each has an eight-byte head, the
    // compressed size and then the uncompressed size, followed by the compressed bytes.
    std::size_t position = 306 + static_cast<std::size_t>(At<int32_t>(backup, 302));
    while (position < backup.size()) {
      const int32_t compressed = At<int32_t>(backup, position);
      uncompressed.push_back(At<int32_t>(backup, position + 4));
      EXPECT_LT(compressed, uncompressed.back());
      position += 8 + static_cast<std::size_t>(compressed);
    }
    // The walk stops at or past the end, so only an exact match shows that the record sizes add up
    // to the file.
    EXPECT_EQ(position, backup.size());
    const std::vector<int32_t> expected =
        size == 250000 ? std::vector<int32_t>{100000, 100000, 50000} : std::vector<int32_t>{100000, 100000};
    EXPECT_EQ(uncompressed, expected);
  }
}

TEST_F(BackupTest, EveryFormRestoresTheSameFile) {
  struct TCase {
    TADLCompressionAlgorithm Algorithm;
    bool Encrypted;
    int32_t BlockSize;
  };
  for (const TCase& c : {TCase{acaNone, false, 102400}, TCase{acaNone, true, 4096}, TCase{acaZLIB, false, 65536},
                         TCase{acaZLIB, true, 65536}, TCase{acaBZIP, true, 100000}}) {
    SCOPED_TRACE(testing::Message() << int(c.Algorithm) << " " << c.Encrypted);
    TADLBackupParams params;
    params.CompressionAlgorithm = c.Algorithm;
    params.CompressionMode = 6;
    params.BlockSize = c.BlockSize;
    params.Description = u"Before the upgrade";
    if (c.Encrypted) params.CryptoInfo = Cipher("secret");
    ASSERT_TRUE(Backup(params));
    const std::string backup = ReadFileBytes(FBackup);
    // The name must be missing exactly when the backup is encrypted. It is found in the compressed
    // but unencrypted case too, so the description block is stored uncompressed.
    EXPECT_EQ(backup.find("Orders") == std::string::npos, c.Encrypted);

    TADLWideStringList tables;
    const TADLBackupInfo info = GetBackupInfo(FBackup, params.CryptoInfo, &tables);
    EXPECT_EQ(info.Description, u"Before the upgrade");
    EXPECT_EQ(info.FileSize, 250000);
    EXPECT_EQ(info.TableCount, 2);
    EXPECT_EQ(info.Encrypted, c.Encrypted);
    EXPECT_EQ(info.EncryptedByPassword, c.Encrypted);
    EXPECT_EQ(tables.Text(), u"Orders\r\nItems\r\n");
    EXPECT_TRUE(IsArdavelBackupFile(FBackup));
    EXPECT_TRUE(IsArdavelBackupFileCryptoParamsValid(FBackup, params.CryptoInfo));

    // Without other content in place, a restore that did nothing would pass the comparison below.
    WriteFileBytes(FDatabase, "something else");
    ASSERT_TRUE(Restore(params.CryptoInfo));
    EXPECT_EQ(ReadFileBytes(FDatabase), FContent);
    EXPECT_EQ(FileCount(), 2);
  }
}

// The smallest pieces to encrypt: a description block of its count alone.
TEST_F(BackupTest, AnEncryptedBackupWithoutDescriptionOrTables) {
  FTables.Clear();
  TADLBackupParams params;
  params.CryptoInfo = Cipher("secret");
  ASSERT_TRUE(Backup(params));
  // The table list is optional: a null pointer asks for the information alone.
  EXPECT_EQ(GetBackupInfo(FBackup, params.CryptoInfo, nullptr).FileSize, 250000);
  ASSERT_TRUE(Restore(params.CryptoInfo));
  EXPECT_EQ(ReadFileBytes(FDatabase), FContent);
}

TEST_F(BackupTest, AWrongPasswordTellsOnlyThatItIsEncrypted) {
  TADLBackupParams params;
  params.Description = u"secret plans";
  params.CryptoInfo = Cipher("right");
  ASSERT_TRUE(Backup(params));

  TADLWideStringList tables;
  tables.Add(u"untouched");
  // A wrong password raises nothing here. The two encryption flags are set, the other checked
  // fields stay empty or zero, and the caller's list keeps its old entry instead of being cleared.
  const TADLBackupInfo info = GetBackupInfo(FBackup, Cipher("wrong"), &tables);
  EXPECT_TRUE(info.Encrypted);
  EXPECT_TRUE(info.EncryptedByPassword);
  EXPECT_EQ(info.Description, u"");
  EXPECT_EQ(info.FileSize, 0);
  EXPECT_EQ(tables.Text(), u"untouched\r\n");
  EXPECT_FALSE(IsArdavelBackupFileCryptoParamsValid(FBackup, Cipher("wrong")));

  WriteFileBytes(FDatabase, "the current database");
  // Unlike the information call, a restore with the wrong password raises an error, and it does so
  // before the database is replaced.
  EXPECT_EQ(DatabaseErrorOf([&] { Restore(Cipher("wrong")); }), u"Error - invalid crypto parameters for the backup file");
  EXPECT_EQ(ReadFileBytes(FDatabase), "the current database");
  EXPECT_EQ(FileCount(), 2);

  // An unencrypted backup opens with any parameters.
  ASSERT_TRUE(Backup({}));
  EXPECT_TRUE(IsArdavelBackupFileCryptoParamsValid(FBackup, Cipher("anything")));
}

TEST_F(BackupTest, FilesThatAreNoBackups) {
  EXPECT_EQ(test::CodeOf([&] { BackupDatabaseFile(FDatabase, FTables, u"", {}, {}); }), 11745);
  EXPECT_EQ(test::CodeOf([&] { RestoreDatabaseFile(u"", FDatabase, {}, {}); }), 11746);
  // No backup has been made yet. The yes-or-no check answers false for a missing file, while the
  // calls that need its contents raise an error.
  EXPECT_FALSE(IsArdavelBackupFile(FBackup));
  EXPECT_EQ(DatabaseErrorOf([&] { Restore(); }), u"Error - backup file does not exists");
  EXPECT_EQ(DatabaseErrorOf([&] { GetBackupInfo(FBackup, {}, nullptr); }), u"Error - backup file does not exists");

  ASSERT_TRUE(Backup({}));
  const std::string backup = ReadFileBytes(FBackup);
  // One byte short of the 306-byte header.
  WriteFileBytes(FBackup, backup.substr(0, 305));
  EXPECT_FALSE(IsArdavelBackupFile(FBackup));
  EXPECT_EQ(DatabaseErrorOf([&] { GetBackupInfo(FBackup, {}, nullptr); }), u"Error - invalid backup file");
  EXPECT_EQ(DatabaseErrorOf([&] { Restore(); }), u"Error - invalid backup file");
  WriteFileBytes(FBackup, "ADLX" + backup.substr(4));
  EXPECT_FALSE(IsArdavelBackupFileCryptoParamsValid(FBackup, {}));
  EXPECT_EQ(DatabaseErrorOf([&] { Restore(); }), u"Error - invalid backup file");
  // A description block said to pass the end of the file.
  std::string damaged = backup;
  // Changes the low byte of the block size from 19 (a count of 4 and 15 bytes of names) to 127.
  // The block would then end at 306 + 127 = 433, past the 400 bytes kept below.
  damaged[302] = '\x7f';
  WriteFileBytes(FBackup, damaged.substr(0, 400));
  EXPECT_EQ(test::CodeOf([&] { GetBackupInfo(FBackup, {}, nullptr); }), 11357);
  EXPECT_EQ(DatabaseErrorOf([&] { Restore(); }), u"Error - invalid backup file");
  EXPECT_EQ(ReadFileBytes(FDatabase), FContent);
  EXPECT_EQ(FileCount(), 2);
}

// A backup cut short, plain or compressed, never replaces the database.
TEST_F(BackupTest, ACutBackupLeavesTheDatabase) {
  for (TADLCompressionAlgorithm algorithm : {acaNone, acaZLIB}) {
    TADLBackupParams params;
    params.CompressionAlgorithm = algorithm;
    params.BlockSize = 50000;
    ASSERT_TRUE(Backup(params));
    const std::string backup = ReadFileBytes(FBackup);
    // The header and description block stay whole, so the damage shows only in the file data.
    WriteFileBytes(FBackup, backup.substr(0, backup.size() - 1000));
    WriteFileBytes(FDatabase, "current");
    EXPECT_THROW(Restore(), rtl::Exception);
    EXPECT_EQ(ReadFileBytes(FDatabase), "current");
    EXPECT_EQ(FileCount(), 2);
    // The next round needs the full content. A backup of "current" would be 306 + 19 + 7 = 332
    // bytes, and subtracting 1000 from that wraps to a huge unsigned length, so substr would cut
    // nothing.
    WriteFileBytes(FDatabase, FContent);
  }
}

// A failure or an abort halfway keeps the older backup, or the database, and
// leaves no new file behind.
TEST_F(BackupTest, FailuresAndAbortsHalfwayChangeNothing) {
  TADLBackupParams params;
  params.CompressionAlgorithm = acaZLIB;
  params.BlockSize = 50000;
  ASSERT_TRUE(Backup(params));
  const std::string older = ReadFileBytes(FBackup);
  // The database now differs from what the older backup holds, so a wrong replacement in either
  // direction shows up.
  WriteFileBytes(FDatabase, DatabaseBytes(260000));

  // Builds a progress callback with its own counter, hence mutable. With call = 3 the first two
  // reports pass, and the third throws or sets stop.
  auto failAt = [](int call, bool abort) {
    return [call, abort, calls = 0](double, TADLDatabaseOperation, bool& stop) mutable {
      if (++calls < call) return;
      if (!abort) throw rtl::Exception(u"disk full");
      stop = true;
    };
  };
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    if (abort) {
      EXPECT_FALSE(Backup(params, failAt(3, abort)));
    } else {
      EXPECT_THROW(Backup(params, failAt(3, abort)), rtl::Exception);
    }
    EXPECT_EQ(ReadFileBytes(FBackup), older);
    EXPECT_EQ(FileCount(), 2);

    const std::string current = ReadFileBytes(FDatabase);
    if (abort) {
      EXPECT_FALSE(Restore({}, failAt(3, abort)));
    } else {
      EXPECT_THROW(Restore({}, failAt(3, abort)), rtl::Exception);
    }
    EXPECT_EQ(ReadFileBytes(FDatabase), current);
    EXPECT_EQ(FileCount(), 2);
  }
  std::vector<double> reported;
  ASSERT_TRUE(Restore({}, [&](double progress, TADLDatabaseOperation operation, bool&) {
    EXPECT_EQ(operation, dbopRestore);
    reported.push_back(progress);
  }));
  EXPECT_EQ(reported.front(), 0);
  EXPECT_EQ(reported.back(), 100);
  // The restore brings back the first 250000 bytes in place of the 260000 current ones, which also
  // proves that the older backup still works after the failed attempts.
  EXPECT_EQ(ReadFileBytes(FDatabase), FContent);
}

// The database is read with writers shut out, and is not replaced while it
// is open.
TEST_F(BackupTest, AnOpenDatabaseIsNeitherCopiedWhileWrittenNorReplaced) {
  ASSERT_TRUE(Backup({}));
  {
    // This handle denies nothing to others, so the refusals come from how the backup and the
    // restore open the file. The inner scope closes it before the reader is opened.
    rtl::TFileHandle writer(FDatabase, {rtl::faReadWrite, rtl::fsDenyNone, rtl::fcOpenExisting});
    EXPECT_THROW(Backup({}), rtl::Exception);
    EXPECT_THROW(Restore(), rtl::Exception);
  }
  {
    // A reader alone does not stop a backup.
    rtl::TFileHandle reader(FDatabase, {rtl::faRead, rtl::fsDenyNone, rtl::fcOpenExisting});
    EXPECT_TRUE(Backup({}));
  }
  EXPECT_EQ(FileCount(), 2);
}

// A process killed at any point of a backup or a restore leaves the older
// backup and the database as they were.
TEST_F(BackupTest, AKillAtAnyPointKeepsTheOlderFiles) {
  TADLBackupParams params;
  params.CompressionAlgorithm = acaZLIB;
  params.BlockSize = 30000;
  ASSERT_TRUE(Backup(params));
  const std::string older = ReadFileBytes(FBackup);
  const std::string newer = DatabaseBytes(200000);
  // Odd points kill a backup and even ones a restore, and (point + 1) / 2 gives the step: points 1
  // and 2 use step 1, points 7 and 8 use step 4.
  for (int point = 1; point <= 8; ++point) {
    SCOPED_TRACE(point);
    WriteFileBytes(FDatabase, newer);
    test::THelperProcess helper({rtl::WideToUtf8(FDatabase), point % 2 == 0 ? "restore" : "backup",
                                 rtl::WideToUtf8(FBackup), std::to_string((point + 1) / 2)});
    EXPECT_EQ(helper.Receive(), "");
    EXPECT_EQ(helper.Finish(), -1);
    // The backup holds 250000 bytes of content and the database 200000, so a backup or restore
    // that ran to its end would change one of the two files.
    EXPECT_EQ(ReadFileBytes(FBackup), older);
    EXPECT_EQ(ReadFileBytes(FDatabase), newer);
  }
}

}  // namespace
