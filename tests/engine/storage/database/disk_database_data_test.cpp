// Disk database data: the file CreateDatabase writes, byte for byte; a
// failed create that leaves the old file; opening formats with and without
// stored functions; session ids in exclusive and shared mode (with another
// process); a refused connect that frees its slot; the catalogue questions;
// and which names find which open database.
#include "engine/storage/database/disk_database_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/database/session_crypto_params.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/internal/system_directory.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/database/database_registry.h"
#include "engine/table/page/page_header.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"
#include "support/fake_stored_function_catalog.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/stub_cursor.h"
#include "support/temp_dir.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::CodeOf;

// A stub session that also supplies encryption parameters, which the database data asks for when
// it creates or connects. Page size and extent size are fixed so that file offsets in the tests
// can be computed, and FailCryptoParams makes the request throw, which breaks off a connect
// partway.
class TSession : public test::TStubSession, public TADLSessionCryptoParams {
public:
  TSession(const std::u16string& name, bool exclusive, uint32_t maxSessionCount = 405) {
    SetDatabaseFileNameUnicode(name);
    SetExclusive(exclusive);
    Options().MaxSessionCount = maxSessionCount;
    Options().PageSize = 4096;
    Options().ExtentPageCount = 8;
  }
  TADLCryptoInfo& CryptoParams() override {
    // Code 1 is the test's own, so a test that sees it knows that this exception came through
    // unchanged.
    if (FailCryptoParams) throw EADLException(1, u"refused");
    return FCrypto;
  }
  bool FailCryptoParams = false;

private:
  TADLCryptoInfo FCrypto;
};

// Gives each database a fake function catalogue, so that a test can see whether one was made
// without needing a real implementation.
class TDataCatalogFactory : public TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData&) const override {
    return std::make_unique<test::TFakeCatalog>();
  }
};

class DiskDatabaseDataTest : public ::testing::Test {
protected:
  TempDir Dir;
  // Dir must stay declared above Name, because members are initialised in that order and the path
  // is built from Dir.
  std::u16string Name = Dir.File("kb.adb");

  // Writes a fresh file through an exclusive session and checks that creating does not leave it
  // open. Each test then opens the file with its own database object; the session limit passed
  // here is stored in the file.
  void Create(uint32_t maxSessionCount = 405) {
    TSession session(Name, true, maxSessionCount);
    TADLDiskDatabaseData db("", Name);
    db.CreateDatabase(session);
    EXPECT_FALSE(db.IsOpened());
  }
  // The directory order is unspecified, so the result is compared only where a single file is
  // expected. It shows that creating leaves no helper file behind.
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // Reads a little-endian value at a byte offset, which need not be aligned. The caller must keep
  // the offset plus four within the string.
  static uint32_t U32(const std::string& bytes, std::size_t at) {
    return rtl::GetLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
  }
  static uint16_t U16(const std::string& bytes, std::size_t at) {
    return rtl::GetLE<uint16_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
  }
};

TEST_F(DiskDatabaseDataTest, CreateDatabaseWritesTheGoldenFile) {
  Create();
  const std::string file = ReadFileBytes(Name);
  // Pages begin behind a head of 333 bytes, and page n starts at 333 + n * 4096. Seven pages give
  // 333 + 28672 = 29005 bytes.
  constexpr std::size_t firstPage = 333;
  ASSERT_EQ(file.size(), firstPage + 7 * 4096);
  EXPECT_EQ(U16(file, 12), 4096);       // PageSize
  EXPECT_EQ(U16(file, 16), 8);          // ExtentPageCount
  EXPECT_EQ(U32(file, 18), 405u);       // MaxSessionCount
  EXPECT_EQ(uint8_t(file[297]), 255);   // FUnicodeNames
  EXPECT_EQ(U32(file, 298), 7u);        // TotalPageCount
  // The expected types of pages 3 to 6, in order: page 3 is compared with types[0], which is 5,
  // and page 6 with types[3], which is 17.
  const uint16_t types[] = {5, 6, 7, 17};
  for (int page = 3; page <= 6; ++page) {
    const std::string header = file.substr(firstPage + page * 4096, DiskPageHeaderSize);
    EXPECT_EQ(header.substr(0, 4), "ADSP") << page;
    EXPECT_EQ(ReadDiskPageHeader(std::span(reinterpret_cast<const uint8_t*>(header.data()), header.size())).PageType,
              types[page - 3])
        << page;
  }
  // The directory: the internal file's head, then (4, 2), (5, 1), (6, 3).
  const std::string directory = file.substr(firstPage + 3 * 4096 + DiskPageHeaderSize, 25);
  EXPECT_EQ(directory.substr(0, 4), "ADSF");
  EXPECT_EQ(U32(directory, 4), 15u);
  // Three entries of five bytes, a 4-byte page number and a type byte each, make the 15 bytes that
  // the head states as its size. The length is passed because the text contains zero bytes, at the
  // first of which a plain literal would end.
  const std::string items("\x04\0\0\0\x02\x05\0\0\0\x01\x06\0\0\0\x03", 15);
  EXPECT_EQ(directory.substr(10), items);
  // The session slots: 405 zero bytes behind the head.
  EXPECT_EQ(U32(file, firstPage + 4 * 4096 + DiskPageHeaderSize + 4), 405u);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"kb.adb"});
}

TEST_F(DiskDatabaseDataTest, AFailedCreateLeavesTheOldFile) {
  Create();
  const std::string before = ReadFileBytes(Name);
  // The failing write falls at different points of the creation, so the old file has to survive an
  // early break as well as a later one.
  for (int32_t failing : {1, 3, 6}) {
    SCOPED_TRACE(failing);
    TADLFileFaults faults;
    faults.FailWrite = failing;
    // The hook is a global pointer to a local object. It is cleared below before faults goes out
    // of scope; EXPECT_ANY_THROW does not leave the test on failure, so that line is reached
    // either way.
    DatabaseFileFaults = &faults;
    // The limit 7 differs from the 405 in the old file, so even a partly replaced head would show
    // in the byte comparison.
    TSession session(Name, true, 7);
    TADLDiskDatabaseData db("", Name);
    EXPECT_ANY_THROW(db.CreateDatabase(session));
    DatabaseFileFaults = nullptr;
    EXPECT_FALSE(db.IsOpened());
    EXPECT_EQ(ReadFileBytes(Name), before);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"kb.adb"});
  }
  // A create that succeeds replaces the file.
  Create(7);
  EXPECT_EQ(U32(ReadFileBytes(Name), 18), 7u);
}

TEST_F(DiskDatabaseDataTest, StoredFunctionsOpenFromFormat51Only) {
  // The factory has to be registered before ConnectSession, since opening the database is when the
  // functions manager is made.
  TADLScopedService<TADLStoredFunctionCatalogFactory> factory(std::make_unique<TDataCatalogFactory>());
  Create();
  const std::string current = ReadFileBytes(Name);
  // The older format lacks the 8-byte stored-function header.
  std::string old = current.substr(0, 322) + current.substr(330);
  // The eight bytes are the little-endian double 5.0, written over the version at offset 4. As
  // they contain zeros, the length is given.
  old.replace(4, 8, std::string("\0\0\0\0\0\0\x14\x40", 8));  // 5.0
  for (const auto& [bytes, hasManager] : {std::pair{current, true}, std::pair{old, false}}) {
    WriteFileBytes(Name, bytes);
    TSession session(Name, true);
    TADLDiskDatabaseData db("", Name);
    db.ConnectSession(session);
    EXPECT_EQ(db.StoredFunctionsManager() != nullptr, hasManager);
    // The older file opens too, only without a functions manager, and reports the version it was
    // written with.
    EXPECT_EQ(db.GetFormatVersion(session), hasManager ? DBVersionCurrent : 5.0);
    TADLWideStringList tables;
    db.GetTablesList(session, tables);
    EXPECT_EQ(tables.Count(), 0);
    // Cutting out 8 bytes moved the first page from 333 to 325. The same page count and a readable
    // table list show that the page offset follows the format.
    EXPECT_EQ(db.GetTotalPageCount(session), 7);
    db.DisconnectSession(session);
    EXPECT_FALSE(db.IsOpened());
  }
}

TEST_F(DiskDatabaseDataTest, ExclusiveSessionIdsStartAtOneAndReuseTheSmallest) {
  Create();
  TADLDiskDatabaseData db("", Name);
  std::vector<std::unique_ptr<TSession>> sessions;
  for (int i = 0; i < 3; ++i) {
    // Several exclusive sessions can share one database object, so exclusive does not mean a
    // single session. They are kept in the vector because the database still knows them until they
    // disconnect.
    sessions.push_back(std::make_unique<TSession>(Name, true));
    db.ConnectSession(*sessions.back());
    EXPECT_EQ(sessions.back()->SessionID(), i + 1);
  }
  EXPECT_EQ(sessions[0]->Options().MaxSessionCount, 405u);
  // This frees id 2 while 1 and 3 stay taken. The next session gets 2 and not 4.
  db.DisconnectSession(*sessions[1]);
  TSession again(Name, true);
  db.ConnectSession(again);
  EXPECT_EQ(again.SessionID(), 2);
  // CheckClosed raises as long as a session is connected. The last disconnect closes the file,
  // after which the same call returns quietly.
  EXPECT_EQ(CodeOf([&] { db.CheckClosed(); }), 10499);
  for (TSession* s : {sessions[0].get(), sessions[2].get(), &again}) db.DisconnectSession(*s);
  EXPECT_FALSE(db.IsOpened());
  db.CheckClosed();
}

TEST_F(DiskDatabaseDataTest, SharedSessionsTakeSlotsAcrossProcesses) {
  Create(2);
  TADLDiskDatabaseData db("", Name);
  TSession first(Name, false, 2);
  db.ConnectSession(first);
  // Shared sessions take their id from a slot in the file, counted from 0, whereas exclusive ones
  // start at 1.
  EXPECT_EQ(first.SessionID(), 0);
  const int32_t slotsPage = db.SystemDirectory()->GetFileFirstPageNo(dbftActiveSessionsList);
  // Slots must hold between processes, so a real second process opens the same file and is told
  // which page holds them. The test waits for its answer that the file is open before asking for a
  // slot.
  test::THelperProcess other({rtl::WideToUtf8(Name), "slot", std::to_string(slotsPage)});
  ASSERT_EQ(other.Receive(), "open");
  // Slot 0 belongs to the first session, so the other process gets 1, and with a limit of 2
  // nothing is left for a third.
  EXPECT_EQ(other.Ask("c"), "1");
  TSession third(Name, false, 2);
  EXPECT_EQ(CodeOf([&] { db.ConnectSession(third); }), 10842);
  // The other process ends: its slot is free again.
  other.Kill();
  // The same session object can try again after the refusal, and now receives the slot the ended
  // process held.
  db.ConnectSession(third);
  EXPECT_EQ(third.SessionID(), 1);
  db.DisconnectSession(third);
  db.DisconnectSession(first);
  EXPECT_FALSE(db.IsOpened());
}

TEST_F(DiskDatabaseDataTest, ARefusedConnectFreesItsSlotAndClosesAFirstOpen) {
  Create(2);
  TADLDiskDatabaseData db("", Name);
  TSession refused(Name, false, 2);
  refused.FailCryptoParams = true;
  // The session's exception reaches the caller. As no other session was connected, the file opened
  // for this attempt is closed again.
  EXPECT_EQ(CodeOf([&] { db.ConnectSession(refused); }), 1);
  EXPECT_FALSE(db.IsOpened());
  TSession first(Name, false, 2);
  db.ConnectSession(first);
  TSession second(Name, false, 2);
  second.FailCryptoParams = true;
  // This time another session is connected, so the failure must undo only its own part: the file
  // stays open and the session count goes back to 1.
  EXPECT_EQ(CodeOf([&] { db.ConnectSession(second); }), 1);
  EXPECT_TRUE(db.IsOpened());
  EXPECT_EQ(db.SessionsCount(), 1);
  // Slot 1 went back: another process gets it.
  const int32_t slotsPage = db.SystemDirectory()->GetFileFirstPageNo(dbftActiveSessionsList);
  test::THelperProcess other({rtl::WideToUtf8(Name), "slot", std::to_string(slotsPage)});
  ASSERT_EQ(other.Receive(), "open");
  // Had the refused session kept slot 1, both slots would be taken and the other process could not
  // get it.
  EXPECT_EQ(other.Ask("c"), "1");
  EXPECT_EQ(other.Finish(), 0);
  db.DisconnectSession(first);
}

TEST_F(DiskDatabaseDataTest, CatalogueQuestionsAndViews) {
  Create();
  TADLDiskDatabaseData db("", Name);
  TSession session(Name, false);
  db.ConnectSession(session);
  // The table list is changed directly here, under its lock: load the current content, change it,
  // save, and only then unlock. Saving after the unlock could overwrite what another session had
  // written in between.
  ASSERT_TRUE(db.InternalLockTableList(true));
  TADLTableListFile& list = *db.TableListFile();
  list.Load();
  TADLTableListItem item;
  list.CreateTable(item, u"Notes", u"all notes");
  TADLTableState state;
  // An arbitrary nonzero value, read back below; a table that is not in the list answers 0 instead
  // of raising.
  state.TableState = 7;
  list.SaveTableState(item, state);
  list.Save();
  ASSERT_TRUE(db.InternalUnlockTableList());

  TADLWideStringList names;
  db.CreateView(session, u"Recent", std::make_unique<TADLViewDef>(u"Recent", u"SELECT * FROM Notes",
                                                                  TADLWideStringList(), nullptr, false, u""));
  // Tables and views share one set of names, compared without regard to case, so a view NOTES
  // collides with the table Notes.
  EXPECT_EQ(CodeOf([&] {
              db.CreateView(session, u"NOTES", std::make_unique<TADLViewDef>(u"NOTES", u"SELECT 1",
                                                                            TADLWideStringList(), nullptr, false, u""));
            }),
            12568);
  // The refused view has left nothing behind: the list holds the table and the one view.
  db.GetTablesList(session, names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(0), u"Notes");
  EXPECT_EQ(names.Strings(1), u"Recent");
  EXPECT_TRUE(db.TableExists(session, u"notes"));
  EXPECT_TRUE(db.TableExists(session, u"RECENT"));
  EXPECT_FALSE(db.TableExists(session, u"Other"));
  EXPECT_EQ(db.GetTableComment(u"Notes"), u"all notes");
  db.SetTableComment(u"Notes", u"changed");
  EXPECT_EQ(db.GetTableComment(u"NOTES"), u"changed");
  EXPECT_EQ(db.GetTableState(u"notes").TableState, 7u);
  EXPECT_EQ(db.GetTableState(u"Other").TableState, 0u);
  EXPECT_EQ(db.GetTablesInfo(true).size(), 2u);
  // The caller owns the returned definition. A null result means that no such view exists, as
  // after the drop below.
  std::unique_ptr<TADLViewDef> view = db.FindView(session, u"recent");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->SelectStatement(), u"SELECT * FROM Notes");
  db.DropView(session, u"Recent", false);
  EXPECT_EQ(db.FindView(session, u"Recent"), nullptr);
  db.DisconnectSession(session);
  // Closed: the catalogue lock cannot be had.
  EXPECT_EQ(CodeOf([&] { db.GetTablesList(session, names); }), 11798);
}

TEST_F(DiskDatabaseDataTest, QuestionsAboutAClosedFile) {
  Create();
  TADLDiskDatabaseData db("", Name);
  TSession session(Name, false);
  // The session is never connected in this test. Each question reads the file for itself, so it
  // can be asked before opening a database.
  EXPECT_EQ(db.GetTotalPageCount(session), 7);
  EXPECT_FALSE(db.IsDatabaseEncrypted(session));
  EXPECT_TRUE(db.IsCryptoParamsValid(session));
  EXPECT_TRUE(db.IsArdavelDatabaseFile(session));
  TSession missing(Dir.File("none.adb"), false);
  // A missing file raises nothing: it counts as not encrypted and its parameters as valid. Only
  // IsArdavelDatabaseFile tells it from a good database, so ask that one first.
  EXPECT_FALSE(db.IsDatabaseEncrypted(missing));
  EXPECT_TRUE(db.IsCryptoParamsValid(missing));
  EXPECT_FALSE(db.IsArdavelDatabaseFile(missing));
  // Attached behind an executable and taken off again.
  const std::u16string exe = Dir.File("program");
  const std::u16string attached = Dir.File("program-with-db");
  WriteFileBytes(exe, std::string(5000, 'x'));
  // The result is the 5000 program bytes followed by the whole database file. The database is
  // still recognised although the file no longer starts with it, and removing it cuts the file
  // back to 5000 bytes.
  db.MakeExeDatabase(session, exe, attached);
  EXPECT_EQ(ReadFileBytes(attached), std::string(5000, 'x') + ReadFileBytes(Name));
  TSession exeSession(attached, false);
  EXPECT_TRUE(db.IsArdavelDatabaseFile(exeSession));
  db.RemoveDatabaseFromExe(exeSession);
  EXPECT_EQ(ReadFileBytes(attached), std::string(5000, 'x'));
}

TEST_F(DiskDatabaseDataTest, AnEncryptedDatabaseOpensWithItsKeyOnly) {
  auto encrypted = [&](const char* password) {
    auto session = std::make_unique<TSession>(Name, false);
    session->CryptoParams().CryptoAlgorithm = craRijndael_128;
    session->CryptoParams().CryptoMode = acmCBC;
    session->CryptoParams().Password = password;
    return session;
  };
  {
    // The creator and its database object go out of scope before the file is opened again, so
    // everything learned below comes from the file.
    auto creator = encrypted("a secret");
    TADLDiskDatabaseData db("", Name);
    db.CreateDatabase(*creator);
  }
  TADLDiskDatabaseData db("", Name);
  auto wrong = encrypted("wrong");
  // Whether the file is encrypted can be answered without the right password. Only the check of
  // the parameters and the connect depend on it, and the failed connect leaves the database
  // closed.
  EXPECT_TRUE(db.IsDatabaseEncrypted(*wrong));
  EXPECT_TRUE(db.IsDatabaseEncryptedByPassword(*wrong));
  EXPECT_FALSE(db.IsCryptoParamsValid(*wrong));
  EXPECT_EQ(CodeOf([&] { db.ConnectSession(*wrong); }), 10712);
  EXPECT_FALSE(db.IsOpened());
  // The key alone: algorithm and mode come from the file.
  TSession right(Name, false);
  right.CryptoParams().Password = "a secret";
  // The check also fills in the session's own parameters from the file, which is why the algorithm
  // can be compared afterwards though only the password was set.
  EXPECT_TRUE(db.IsCryptoParamsValid(right));
  EXPECT_EQ(right.CryptoParams().CryptoAlgorithm, craRijndael_128);
  db.ConnectSession(right);
  EXPECT_EQ(db.CryptoParams().CryptoMode, acmCBC);
  TADLWideStringList names;
  db.GetTablesList(right, names);
  EXPECT_EQ(names.Count(), 0);
  db.DisconnectSession(right);
}

TEST_F(DiskDatabaseDataTest, RegistryFindsAFileByIdentity) {
  const std::u16string lower = Dir.File("a.adb");
  const std::u16string upper = Dir.File("A.adb");
  const std::u16string link = Dir.File("link.adb");
  // The two files differ only in the case of their names, so the test needs a file system that
  // tells a.adb from A.adb.
  WriteFileBytes(lower, "x");
  WriteFileBytes(upper, "y");
  ASSERT_EQ(symlink(rtl::WideToUtf8(lower).c_str(), rtl::WideToUtf8(link).c_str()), 0);
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  // An empty name finds the first built-in database ("MEMORY" when the
  // engine's start has made it), never a database file.
  std::vector<TADLDatabaseData*> registered;
  TADLDatabaseData* builtIn = FindDatabaseData(false, false, "", u"");
  if (builtIn == nullptr) {
    // Register takes ownership and returns a plain pointer. The built-in database is noted in
    // registered only when the test made it, so that the clean-up does not remove one that was
    // there before.
    builtIn = registry.Register(std::make_unique<test::TTestDatabaseData>("MEMORY", u"", true, false));
    registered.push_back(builtIn);
  }
  TADLDatabaseData* a = registry.Register(std::make_unique<TADLDiskDatabaseData>("", lower));
  registered.push_back(a);
  // The same file is found by its path, through a symbolic link, and by a path with an extra dot
  // in the other name argument, so the file decides and not the spelling.
  EXPECT_EQ(FindDatabaseData(false, false, "", lower), a);
  EXPECT_EQ(FindDatabaseData(false, false, "", link), a);
  EXPECT_EQ(FindDatabaseData(false, false, rtl::WideToUtf8(Dir.File("./a.adb")), u""), a);
  // The file exists but no open database is registered for it, so the answer is null until it is
  // registered below; a.adb is not taken for it.
  EXPECT_EQ(FindDatabaseData(false, false, "", upper), nullptr);
  EXPECT_EQ(FindDatabaseData(false, false, "", Dir.File("b.adb")), nullptr);
  EXPECT_EQ(FindDatabaseData(false, false, "", u""), builtIn);
  TADLDatabaseData* b = registry.Register(std::make_unique<TADLDiskDatabaseData>("", upper));
  EXPECT_EQ(FindDatabaseData(false, false, "", upper), b);
  EXPECT_EQ(FindDatabaseData(false, false, "", lower), a);
  // A closed database leaves the registry when asked to.
  EXPECT_TRUE(static_cast<TADLDiskDatabaseData*>(b)->FreeIfNoSessions());
  EXPECT_EQ(FindDatabaseData(false, false, "", upper), nullptr);
  // Unregister hands the database back, and a result that is not null shows that it was still
  // registered. This leaves the process-wide registry as the test found it.
  for (TADLDatabaseData* database : registered) EXPECT_NE(registry.Unregister(database), nullptr);
}

}  // namespace
}  // namespace adl
