// The database component's streams and file questions: table-stream
// collections without views, a database stream that fails halfway leaving
// the memory database and its datasets as they were, a disk component
// refused with its file untouched, the encryption questions on a closed and
// an open component, and the executable-file calls with their refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "engine/core/stream/file_stream.h"
#include "engine/table/database/database_registry.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "database_files.h"

namespace adl {
namespace {

using test::CodeOf;
using test::Ids;

// Sets up a component without connecting it. A memory database is found by its name, so components
// given the same name work on the same tables; the fixture deletes them and StreamedRows reads
// them through components of their own.
std::unique_ptr<TADLDatabase> MemoryDatabase(const std::string& name) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseName(name);
  database->SetInMemory(true);
  return database;
}

class DatabaseStreamsTest : public ::testing::Test {
protected:
  // Memory databases outlive the components that filled them, so both names are deleted after each
  // test, or its tables would still be there for the next one. Tests that never made these
  // databases come through here too, so deleting an absent one must not throw: an exception
  // leaving a destructor ends the program. The body runs before the members go, so the function
  // and view services are still registered.
  ~DatabaseStreamsTest() override {
    for (const char* name : {"STREAM_SRC", "STREAM_DST"}) {
      auto database = MemoryDatabase(name);
      database->DeleteDatabase();
    }
  }

  test::TFunctionsAndViews Services;
  TempDir Dir;
};

TEST_F(DatabaseStreamsTest, ACollectionOfAllTablesLeavesTheViewsOut) {
  auto source = MemoryDatabase("STREAM_SRC");
  source->Open();
  test::CreateIdTable(*source->Handle(), u"Parent");
  test::CreateIdTable(*source->Handle(), u"Other");
  test::InsertIds(*source->Handle(), u"Parent", 1, 5);
  test::InsertIds(*source->Handle(), u"Other", 7, 8);
  source->CreateView(u"Recent", u"SELECT * FROM Parent", nullptr, false, u"");
  TADLMemoryStream stream;
  source->SaveAllTablesToStream(stream, caZLIB, 1, 4096);

  auto target = MemoryDatabase("STREAM_DST");
  // Loading reads from the current position, so the stream is taken back to its start after the
  // save.
  stream.SetPosition(0);
  target->LoadAllTablesFromStream(stream);
  EXPECT_FALSE(target->Connected()) << "connected for the call only";
  // The load has already disconnected, yet the tables are found on opening: their life is tied to
  // the database name, not to the connection that loaded them.
  target->Open();
  TADLWideStringList names;
  target->GetTablesList(names);
  EXPECT_EQ(test::Names(names), (std::vector<std::u16string>{u"Parent", u"Other"}));
  EXPECT_EQ(Ids(*target->Handle(), u"Parent"), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Ids(*target->Handle(), u"Other"), (std::vector<int32_t>{7, 8}));

  // An empty list writes the count alone, which loads nothing.
  TADLMemoryStream empty;
  TADLWideStringList none;
  source->SaveTablesToStream(&none, empty, caNone, 1, 4096);
  EXPECT_EQ(empty.Size(), 4);
  // A missing list is an error, unlike an empty one, which is a valid collection of no tables.
  EXPECT_EQ(CodeOf([&] { source->SaveTablesToStream(nullptr, empty, caNone, 1, 4096); }), 11609);
}

TEST_F(DatabaseStreamsTest, ADamagedDatabaseStreamLeavesTheDatabaseAndItsDatasets) {
  auto database = MemoryDatabase("STREAM_SRC");
  database->Open();
  test::CreateIdTable(*database->Handle(), u"T");
  test::InsertIds(*database->Handle(), u"T", 1, 3);
  TADLMemoryStream whole;
  database->SaveDatabaseToStream(whole);
  // Added after the save, so the row count tells the two contents apart: 4 rows mean the old
  // database is still there, 3 mean the stream was loaded.
  test::InsertIds(*database->Handle(), u"T", 4, 4);

  test::TFixtureDataSet dataSet(u"T", {{u"Id", aftInteger, 0}});
  dataSet.SetDatabaseName("STREAM_SRC");
  dataSet.Open();
  // The data set found the component by its database name. Without this link the checks on the
  // data set below would say nothing about the load.
  ASSERT_EQ(dataSet.Database(), database.get());

  // Taken before the loads, so that a database left behind by a failed load, or one added beside
  // the old one by a good load, shows as a higher count.
  const int32_t databases = DatabaseRegistry().Count();
  // Cut inside the table's records.
  TADLMemoryStream cut;
  cut.WriteBuffer(whole.Buffer(), whole.Size() / 2);
  cut.SetPosition(0);
  EXPECT_THROW(database->LoadDatabaseFromStream(cut), rtl::Exception);
  // The failure must be invisible afterwards: the component is connected, the data set is open,
  // and row 4, which the stream never held, is still read.
  EXPECT_TRUE(database->Connected());
  EXPECT_TRUE(dataSet.Active());
  EXPECT_EQ(dataSet.RecordCount(), 4);
  EXPECT_EQ(Ids(*database->Handle(), u"T"), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(DatabaseRegistry().Count(), databases) << "nothing half-loaded stays";

  // The whole stream replaces the database, the dataset opened again on it.
  whole.SetPosition(0);
  database->LoadDatabaseFromStream(whole);
  EXPECT_TRUE(database->Connected());
  EXPECT_TRUE(dataSet.Active());
  EXPECT_EQ(dataSet.RecordCount(), 3);
  EXPECT_EQ(Ids(*database->Handle(), u"T"), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(DatabaseRegistry().Count(), databases);
  dataSet.Close();
}

// A table component of a named memory database, its definitions given.
std::unique_ptr<TADLTable> StreamedTable(const char* database, const char16_t* name) {
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetInMemory(true);
  table->SetDatabaseName(database);
  table->SetTableName(name);
  return table;
}

// The rows of a table in the order of an index: Id and the text field.
std::vector<std::u16string> StreamedRows(const char* database, const char16_t* name, const char16_t* index,
                                 const char16_t* text) {
  auto table = StreamedTable(database, name);
  // The index decides the order of the rows, so it is set before the table opens. A row of Names
  // comes out as its Id, a colon and the name, such as 25:a-name.
  table->SetIndexName(index);
  table->Open();
  std::vector<std::u16string> rows;
  for (table->First(); !table->Eof(); table->Next())
    rows.push_back(table->FieldByName(u"Id")->AsWideString() + u":" + table->FieldByName(text)->AsWideString());
  table->Close();
  return rows;
}

// Every stream the component saves loads back through the component, into
// another named memory database and into its own: tables with rows, BLOBs
// and indexes (also an empty table with an index), several of them.
TEST_F(DatabaseStreamsTest, ASavedDatabaseWithIndexesLoadsBackThroughTheComponent) {
  {
    // The table components create the named database themselves. The block ends them, two of them
    // still open, before the database is read, saved and replaced.
    auto notes = StreamedTable("STREAM_SRC", u"Notes");
    notes->FieldDefs()->Add(u"Id", rtl::ftInteger);
    notes->FieldDefs()->Add(u"Body", rtl::ftMemo);
    notes->IndexDefs().Add(u"ById", u"Id", {rtl::ixPrimary});
    notes->CreateTable();
    auto names = StreamedTable("STREAM_SRC", u"Names");
    names->FieldDefs()->Add(u"Id", rtl::ftInteger);
    names->FieldDefs()->Add(u"Name", rtl::ftString, 20);
    names->IndexDefs().Add(u"ByName", u"Name;Id", {});
    names->CreateTable();
    auto empty = StreamedTable("STREAM_SRC", u"Empty");
    empty->FieldDefs()->Add(u"Id", rtl::ftInteger);
    empty->IndexDefs().Add(u"ByIdDesc", u"Id", {rtl::ixDescending});
    empty->CreateTable();
    notes->Open();
    names->Open();
    for (int i = 1; i <= 40; ++i) {
      // The bodies grow with the Id, from 200 characters in row 1 to 8000 in row 40, so a BLOB cut
      // short or given to the wrong row shows up as a difference.
      notes->AppendRecord({i, rtl::Variant(std::u16string(static_cast<std::size_t>(i) * 200, u'a' + i % 26))});
      // The first letter runs against the Id: 1 gives y, 25 gives a, 26 gives z and 27 gives y
      // again. The order of the index therefore differs from the order of insertion, and the names
      // that occur twice are settled by Id, the second field of the index.
      names->AppendRecord({i, rtl::Variant(std::u16string(1, u'z' - i % 26) + u"-name")});
    }
  }
  const auto body = [](int i) { return std::u16string(static_cast<std::size_t>(i) * 200, u'a' + i % 26); };
  std::vector<std::u16string> notes;
  // The expected notes are worked out here from the same rule, not read from the database, so a
  // fault in saving or reading BLOBs cannot hide in both sides.
  for (int i = 1; i <= 40; ++i) notes.push_back(rtl::AnsiToWide(std::to_string(i)) + u":" + body(i));
  // The expected names are read from the source before any stream replaces it.
  const std::vector<std::u16string> names = StreamedRows("STREAM_SRC", u"Names", u"ByName", u"Name");
  ASSERT_EQ(names.size(), 40u);
  // The rows begin with the Id, so this compares 25:a-name, first in the index, with 26:z-name,
  // the last.
  ASSERT_LT(names.front(), names.back());

  auto source = MemoryDatabase("STREAM_SRC");
  for (TCompressionAlgorithm algorithm : {caNone, caZLIB}) {
    SCOPED_TRACE(static_cast<int>(algorithm));
    TADLMemoryStream stream;
    source->SaveDatabaseToStream(stream, algorithm, 1, 4096);
    // The source's own name comes last because that load replaces the source. The second algorithm
    // then saves the database that the first one brought back.
    for (const char* target : {"STREAM_DST", "STREAM_SRC"}) {
      SCOPED_TRACE(target);
      auto database = MemoryDatabase(target);
      // The same stream is read once for each target, so it has to be rewound each time.
      stream.SetPosition(0);
      database->LoadDatabaseFromStream(stream);
      EXPECT_EQ(StreamedRows(target, u"Notes", u"ById", u"Body"), notes);
      EXPECT_EQ(StreamedRows(target, u"Names", u"ByName", u"Name"), names);
      // Opening with the index chosen shows that the index of a table without rows came through as
      // well.
      EXPECT_TRUE(StreamedRows(target, u"Empty", u"ByIdDesc", u"Id").empty());
    }
  }
  // The same through a file.
  source->SaveDatabaseToFile("", Dir.File("saved.stream"), caZLIB, 1, 4096);
  auto target = MemoryDatabase("STREAM_DST");
  target->LoadDatabaseFromFile("", Dir.File("saved.stream"));
  EXPECT_EQ(StreamedRows("STREAM_DST", u"Notes", u"ById", u"Body"), notes);

  // A stream saved elsewhere: one empty table with an index.
  TADLFileStream file(rtl::Utf8ToWide(std::string(ADL_TEST_FIXTURES) + "/streams/database-stream-with-index.bin"),
                      rtl::fmOpenRead | rtl::fmShareDenyWrite);
  // The target still holds Notes, Names and Empty from the load before, so a count of 1 shows that
  // a load replaces the whole content and does not add to it.
  target->LoadDatabaseFromStream(file);
  target->Open();
  TADLWideStringList tables;
  target->GetTablesList(tables);
  EXPECT_EQ(tables.Count(), 1);
  target->Close();
}

TEST_F(DatabaseStreamsTest, ADiskComponentHasNoDatabaseStreamAndItsFileStays) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(Dir.File("disk.adb"));
  database->CreateDatabase();
  database->Open();
  test::CreateIdTable(*database->Handle(), u"T");
  database->Close();
  // The file's bytes after the last proper change; the refused loads and saves below must not
  // alter them.
  const std::string before = test::FileBytes(Dir.File("disk.adb"));

  auto memory = MemoryDatabase("STREAM_SRC");
  TADLMemoryStream stream;
  // Stream and file come from a memory database and are sound, so the refusals can only be due to
  // the disk component.
  memory->SaveDatabaseToStream(stream);
  memory->SaveDatabaseToFile("", Dir.File("memory.stream"));
  for (bool connected : {false, true}) {
    // Tried closed and connected: the refusal must neither leave a closed component open nor drop
    // an open connection.
    database->SetConnected(connected);
    stream.SetPosition(0);
    EXPECT_EQ(CodeOf([&] { database->LoadDatabaseFromStream(stream); }), 11301);
    EXPECT_EQ(CodeOf([&] { database->LoadDatabaseFromFile("", Dir.File("memory.stream")); }), 11301);
    EXPECT_EQ(database->Connected(), connected);
  }
  // A save that fails leaves the file it would have replaced.
  const std::string saved = test::FileBytes(Dir.File("memory.stream"));
  EXPECT_EQ(CodeOf([&] { database->SaveDatabaseToFile("", Dir.File("memory.stream")); }), 11301);
  EXPECT_EQ(test::FileBytes(Dir.File("memory.stream")), saved);
  database->Close();
  EXPECT_EQ(test::FileBytes(Dir.File("disk.adb")), before);
  // The two entries are disk.adb and memory.stream, so a refused save has left no further file in
  // the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(DatabaseStreamsTest, EncryptionQuestionsLeaveTheComponentAsTheyFoundIt) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(Dir.File("secret.adb"));
  // There is no file yet. The three encryption questions each raise a code of their own, while the
  // question whether it is a database file is simply answered with false.
  for (const auto& [code, question] : std::vector<std::pair<int32_t, std::function<bool()>>>{
           {10735, [&] { return database->IsDatabaseEncrypted(); }},
           {10736, [&] { return database->IsDatabaseEncryptedByPassword(); }},
           {10737, [&] { return database->IsCryptoParamsValid(); }}})
    EXPECT_EQ(CodeOf(question), code);
  EXPECT_FALSE(database->IsArdavelDatabaseFile());

  database->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
  database->CryptoParams().SetPassword("secret");
  database->CreateDatabase();
  EXPECT_TRUE(database->IsArdavelDatabaseFile());

  // A component that never opened the file: its editor says no cipher.
  auto closed = std::make_unique<TADLDatabase>(nullptr);
  closed->SetDatabaseFileName(Dir.File("secret.adb"));
  closed->CryptoParams().SetPassword("secret");
  // The answer has to come from the file, as the component has just the password set. It stays
  // closed after being asked.
  EXPECT_TRUE(closed->IsDatabaseEncrypted());
  EXPECT_TRUE(closed->IsDatabaseEncryptedByPassword());
  EXPECT_FALSE(closed->Connected());
  // The right cipher with a wrong password is answered with false, not with an exception.
  closed->CryptoParams().SetPassword("wrong");
  closed->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
  EXPECT_FALSE(closed->IsCryptoParamsValid());
  EXPECT_FALSE(closed->Connected());

  database->Open();
  // Kept to show that questions put to an open component are answered without closing and opening
  // it again, which would make a new session.
  TADLBaseSession* handle = database->Handle();
  EXPECT_TRUE(database->IsDatabaseEncrypted());
  EXPECT_TRUE(database->IsCryptoParamsValid());
  EXPECT_EQ(database->Handle(), handle);
  database->Close();
}

TEST_F(DatabaseStreamsTest, ExecutableCallsAreRefusedBeforeAnythingIsTouched) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(Dir.File("exe.adb"));
  const std::string exe = Dir.Path() + "/program";
  // First round: the database file does not exist yet, and each call has its own code for that.
  EXPECT_EQ(CodeOf([&] { database->MakeExeDatabase(exe, "exe.adb"); }), 11286);
  EXPECT_EQ(CodeOf([&] { database->RemoveDatabaseFromExe(); }), 11297);
  database->CreateDatabase();
  const std::string before = test::FileBytes(Dir.File("exe.adb"));
  // The file exists now, but the component is not exclusive. The codes differ from those of the
  // first round, and neither the executable nor the database may be written.
  EXPECT_EQ(CodeOf([&] { database->MakeExeDatabase(exe, "exe.adb"); }), 11287);
  EXPECT_EQ(CodeOf([&] { database->RemoveDatabaseFromExe(); }), 11299);
  EXPECT_FALSE(std::filesystem::exists(exe));
  EXPECT_EQ(test::FileBytes(Dir.File("exe.adb")), before);
  // Made exclusive first, so that the open connection is what the next call is refused for.
  database->SetExclusive(true);
  database->Open();
  EXPECT_NE(test::DatabaseErrorOf([&] { database->MakeExeDatabase(exe, "exe.adb"); })
                .find(u"Cannot perform this operation on an open database 2"),
            std::u16string::npos);
  database->Close();
}

// Each executable call as a program makes it, on a fresh closed exclusive
// component, with the bytes of every file checked afterwards: a refused
// call leaves all of them as they were.
TEST_F(DatabaseStreamsTest, ExecutableCallsKeepEveryFileWhole) {
  const std::string folder = Dir.Path() + "/";
  // Any bytes will do as the executable: the calls join and split files without running them. An
  // attached file is these 100 bytes followed by the database's bytes.
  const std::string program(100, 'p');
  std::string database;
  {
    auto creator = std::make_unique<TADLDatabase>(nullptr);
    creator->SetDatabaseFileName(Dir.File("db.adb"));
    creator->CreateDatabase();
    creator->Open();
    test::CreateIdTable(*creator->Handle(), u"T");
    test::InsertIds(*creator->Handle(), u"T", 1, 3);
    creator->Close();
    database = test::FileBytes(Dir.File("db.adb"));
  }
  // The link and the relative path give the database further names, for the cases where the target
  // is the same file under another spelling.
  std::filesystem::create_symlink(folder + "db.adb", folder + "link.adb");
  const std::string relative =
      std::filesystem::relative(folder + "db.adb", std::filesystem::current_path()).string();
  const auto component = [&](const std::string& file) {
    auto result = std::make_unique<TADLDatabase>(nullptr);
    result->SetDatabaseFileName(rtl::Utf8ToWide(folder + file));
    result->SetExclusive(true);
    return result;
  };
  // One call with its expected outcome. The name labels failures, and the call is kept as a
  // function so that it runs inside the loop, after the files have been put back.
  struct Case {
    const char* Name;
    std::function<void()> Call;
    int32_t Code;  // 0: done
    std::string Attached;  // the bytes of "attached" afterwards; "-" when it must not exist
  };
  // Attaching joins the two files into the target and replaces one that is already there;
  // detaching cuts the target back to the executable. A target that is the database or the
  // executable itself is refused with 11288 however it is spelled, since writing it would destroy
  // a source.
  const std::vector<Case> cases{
      {"attach", [&] { component("db.adb")->MakeExeDatabase(folder + "program", folder + "attached"); }, 0,
       program + database},
      {"attach over an existing file",
       [&] {
         // Written inside the call because the loop removes this file before each case.
         WriteFileBytes(Dir.File("attached"), "old");
         component("db.adb")->MakeExeDatabase(folder + "program", folder + "attached");
       },
       0, program + database},
      {"detach",
       [&] {
         // Put together by hand, so that detaching is tested without relying on the attach call.
         WriteFileBytes(Dir.File("attached"), program + database);
         component("attached")->RemoveDatabaseFromExe();
       },
       0, program},
      {"detach an ordinary database", [&] { component("db.adb")->RemoveDatabaseFromExe(); }, 11298, "-"},
      {"target is the database", [&] { component("db.adb")->MakeExeDatabase(folder + "program", folder + "db.adb"); },
       11288, "-"},
      {"target is the executable",
       [&] { component("db.adb")->MakeExeDatabase(folder + "program", folder + "program"); }, 11288, "-"},
      {"target links to the database",
       [&] { component("db.adb")->MakeExeDatabase(folder + "program", folder + "link.adb"); }, 11288, "-"},
      {"target names the database relatively",
       [&] { component("db.adb")->MakeExeDatabase(folder + "program", relative); }, 11288, "-"},
      {"database through a link, target the real file",
       [&] { component("link.adb")->MakeExeDatabase(folder + "program", folder + "db.adb"); }, 11288, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removing a file that is not there is no error, so this also serves the first case. With the
    // executable written anew, no case depends on what the one before it did.
    std::filesystem::remove(folder + "attached");
    WriteFileBytes(Dir.File("program"), program);
    // Calls that should succeed run bare, so an exception from them fails the test.
    if (c.Code == 0)
      c.Call();
    else
      EXPECT_EQ(CodeOf(c.Call), c.Code);
    // Checked after successful calls as well: attaching reads the database and the executable but
    // must not change either.
    EXPECT_EQ(test::FileBytes(Dir.File("db.adb")), database);
    EXPECT_EQ(test::FileBytes(Dir.File("program")), program);
    if (c.Attached == "-")
      EXPECT_FALSE(std::filesystem::exists(folder + "attached"));
    else
      EXPECT_EQ(test::FileBytes(Dir.File("attached")), c.Attached);
  }
  // A target in a missing folder: refused, nothing made.
  EXPECT_THROW(component("db.adb")->MakeExeDatabase(folder + "program", folder + "none/attached"), rtl::Exception);
  // The missing folder is not created on the way to the refusal.
  EXPECT_FALSE(std::filesystem::exists(folder + "none"));
  EXPECT_EQ(test::FileBytes(Dir.File("db.adb")), database);

  // The attached database opens where it stands, and detached it is the
  // executable alone; nothing else was left in the folder.
  component("db.adb")->MakeExeDatabase(folder + "program", folder + "attached");
  auto attached = component("attached");
  // The database starts behind the 100 bytes of the executable, and opening has to find it there.
  attached->Open();
  EXPECT_EQ(Ids(*attached->Handle(), u"T"), (std::vector<int32_t>{1, 2, 3}));
  // Closed first, since the detach cases above all work on a closed component.
  attached->Close();
  attached->RemoveDatabaseFromExe();
  EXPECT_EQ(test::FileBytes(Dir.File("attached")), program);
  // The four entries are db.adb, link.adb, program and attached; the link counts as an entry of
  // its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator()), 4);
}

}  // namespace
}  // namespace adl
