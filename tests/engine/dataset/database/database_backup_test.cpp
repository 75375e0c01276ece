// The database component's backup and restore: what GetBackupInfo reads
// back, a restore byte for byte, a wrong password, empty names, and which of
// two given names is used.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataset/database/database.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "database_files.h"

namespace adl {
namespace {

using test::CodeOf;

// Each test starts from a closed kb.adb with ids 1 to 50 in Notes and an empty Links, and compares
// the file with the bytes kept in Original. The folder is declared before the component, so it is
// destroyed after it.
class DatabaseBackupTest : public ::testing::Test {
protected:
  void SetUp() override {
    Database->SetDatabaseFileName(Dir.File("kb.adb"));
    Database->CreateDatabase();
    Database->Open();
    test::CreateIdTable(*Database->Handle(), u"Notes");
    test::CreateIdTable(*Database->Handle(), u"Links");
    test::InsertIds(*Database->Handle(), u"Notes", 1, 50);
    // Closed before the bytes are read, and left closed because a backup is refused on an open
    // database.
    Database->Close();
    Original = test::FileBytes(Dir.File("kb.adb"));
  }

  // Changes the database so that a restore has something to undo.
  void AddNotes() {
    Database->Open();
    test::InsertIds(*Database->Handle(), u"Notes", 51, 60);
    Database->Close();
    // Without a real change, a restore that did nothing would pass. A failed ASSERT leaves just
    // this helper; the calling test runs on.
    ASSERT_NE(test::FileBytes(Dir.File("kb.adb")), Original);
  }

  TempDir Dir;
  std::unique_ptr<TADLDatabase> Database = std::make_unique<TADLDatabase>(nullptr);
  std::string Original;
};

TEST_F(DatabaseBackupTest, InfoReadsBackWhatWasWrittenAndARestoreGivesTheSameFile) {
  // Both rounds use the same file. The restore at the end of the first brings back the original
  // bytes, so the second starts from the same content.
  for (TADLCompressionAlgorithm compression : {acaNone, acaZLIB}) {
    SCOPED_TRACE(compression);
    Database->BackupParams().SetCompressionAlgorithm(compression);
    Database->BackupParams().SetBlockSize(8192);
    Database->BackupParams().SetDescription(u"before the changes");
    std::vector<std::pair<TADLDatabaseOperation, double>> progress;
    Database->SetOnProgress([&](rtl::TComponent*, double value, TADLDatabaseOperation operation, bool&) {
      progress.emplace_back(operation, value);
    });
    // An operation must report exactly 0 first and exactly 100 last, under its own operation code.
    // The list is cleared so the restore is judged apart from the backup.
    const auto expectProgress = [&](TADLDatabaseOperation operation) {
      ASSERT_FALSE(progress.empty());
      EXPECT_EQ(progress.front(), std::make_pair(operation, 0.0));
      EXPECT_EQ(progress.back(), std::make_pair(operation, 100.0));
      progress.clear();
    };
    Database->Backup("", Dir.File("kb.bak"));
    expectProgress(dbopBackup);

    TADLWideStringList tables;
    const TADLBackupInfo info = Database->GetBackupInfo("", &tables, Dir.File("kb.bak"));
    EXPECT_EQ(info.Description, u"before the changes");
    EXPECT_EQ(info.TableCount, 2);
    EXPECT_EQ(test::Names(tables), (std::vector<std::u16string>{u"Notes", u"Links"}));
    // The size recorded is that of the database file, not of the backup, which may be compressed.
    EXPECT_EQ(info.FileSize, static_cast<int64_t>(Original.size()));
    EXPECT_FALSE(info.Encrypted);
    EXPECT_TRUE(Database->IsArdavelBackupFile("", Dir.File("kb.bak")));

    AddNotes();
    // The settings in force do not matter: the backup's header does.
    Database->BackupParams().SetCompressionAlgorithm(acaBZIP);
    Database->Restore("", Dir.File("kb.bak"));
    expectProgress(dbopRestore);
    EXPECT_EQ(test::FileBytes(Dir.File("kb.adb")), Original);
    // The handler refers to a list that ends with this round, so it is taken off first.
    Database->SetOnProgress(nullptr);
  }
}

TEST_F(DatabaseBackupTest, AWrongPasswordTellsOnlyThatTheBackupIsEncrypted) {
  TADLCryptoParamsEditor& crypto = Database->BackupParams().CryptoParams();
  crypto.SetCryptoAlgorithm(craBlowfish);
  crypto.SetPassword("right");
  Database->BackupParams().SetDescription(u"hidden");
  Database->Backup("", Dir.File("kb.bak"));
  EXPECT_TRUE(Database->IsArdavelBackupFileCryptoParamsValid("", Dir.File("kb.bak")));
  AddNotes();
  // A refused restore must leave these changed bytes. Comparing with Original would not show
  // whether the file had been touched.
  const std::string changed = test::FileBytes(Dir.File("kb.adb"));

  crypto.SetPassword("wrong");
  EXPECT_FALSE(Database->IsArdavelBackupFileCryptoParamsValid("", Dir.File("kb.bak")));
  TADLWideStringList tables;
  // An entry put in beforehand shows that the list is neither cleared nor filled when the password
  // is wrong.
  tables.Add(u"untouched");
  const TADLBackupInfo info = Database->GetBackupInfo("", &tables, Dir.File("kb.bak"));
  EXPECT_TRUE(info.Encrypted);
  EXPECT_TRUE(info.EncryptedByPassword);
  EXPECT_EQ(info.Description, u"");
  EXPECT_EQ(info.TableCount, 0);
  EXPECT_EQ(test::Names(tables), std::vector<std::u16string>{u"untouched"});
  EXPECT_EQ(test::DatabaseErrorOf([&] { Database->Restore("", Dir.File("kb.bak")); }),
            u"Error - invalid crypto parameters for the backup file");
  EXPECT_EQ(test::FileBytes(Dir.File("kb.adb")), changed);

  // The same backup restores once the password is right again, so the refused attempts did not
  // spoil it.
  crypto.SetPassword("right");
  Database->Restore("", Dir.File("kb.bak"));
  EXPECT_EQ(test::FileBytes(Dir.File("kb.adb")), Original);
}

TEST_F(DatabaseBackupTest, NamesOfTheBackupFile) {
  // An empty name has its own code for backup and for restore, while asking for the information is
  // answered with a message.
  EXPECT_EQ(CodeOf([&] { Database->Backup("", u""); }), 11745);
  EXPECT_EQ(CodeOf([&] { Database->Restore("", u""); }), 11746);
  EXPECT_EQ(test::DatabaseErrorOf([&] { Database->GetBackupInfo("", nullptr, u""); }),
            u"Error - backup file does not exists");

  // With both names, the ANSI one is written, tested and read.
  const std::string ansi = Dir.Path() + "/ansi.bak";
  const std::u16string unicode = Dir.File("unicode.bak");
  // The two names lead to different files, so the files found afterwards tell which name was used.
  Database->Backup(ansi, unicode);
  EXPECT_TRUE(std::filesystem::exists(ansi));
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(unicode)));
  EXPECT_TRUE(Database->IsArdavelBackupFile(ansi, unicode));
  // The table list may be null when just the counts are wanted.
  EXPECT_EQ(Database->GetBackupInfo(ansi, nullptr, unicode).TableCount, 2);
  AddNotes();
  Database->Restore(ansi, unicode);
  EXPECT_EQ(test::FileBytes(Dir.File("kb.adb")), Original);

  Database->Open();
  // The message is searched for this part, so text around it does not matter.
  EXPECT_NE(test::DatabaseErrorOf([&] { Database->Backup(ansi, u""); })
                .find(u"Cannot perform this operation on an open database 4"),
            std::u16string::npos);
  Database->Close();
}

}  // namespace
}  // namespace adl
