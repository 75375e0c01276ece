// The database component's streams and file questions: table-stream
// collections without views, a database stream that fails halfway leaving
// the memory database and its datasets as they were, a disk component
// refused with its file untouched, the encryption questions on a closed and
// an open component, and the refusals of the executable-file calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/dataset/database/database.h"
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

std::unique_ptr<TADLDatabase> MemoryDatabase(const std::string& name) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseName(name);
  database->SetInMemory(true);
  return database;
}

class DatabaseStreamsTest : public ::testing::Test {
protected:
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
  stream.SetPosition(0);
  target->LoadAllTablesFromStream(stream);
  EXPECT_FALSE(target->Connected()) << "connected for the call only";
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
  EXPECT_EQ(CodeOf([&] { source->SaveTablesToStream(nullptr, empty, caNone, 1, 4096); }), 11609);
}

TEST_F(DatabaseStreamsTest, ADamagedDatabaseStreamLeavesTheDatabaseAndItsDatasets) {
  auto database = MemoryDatabase("STREAM_SRC");
  database->Open();
  test::CreateIdTable(*database->Handle(), u"T");
  test::InsertIds(*database->Handle(), u"T", 1, 3);
  TADLMemoryStream whole;
  database->SaveDatabaseToStream(whole);
  test::InsertIds(*database->Handle(), u"T", 4, 4);

  test::TFixtureDataSet dataSet(u"T", {{u"Id", aftInteger, 0}});
  dataSet.SetDatabaseName("STREAM_SRC");
  dataSet.Open();
  ASSERT_EQ(dataSet.Database(), database.get());

  const int32_t databases = DatabaseRegistry().Count();
  // Cut inside the table's records.
  TADLMemoryStream cut;
  cut.WriteBuffer(whole.Buffer(), whole.Size() / 2);
  cut.SetPosition(0);
  EXPECT_THROW(database->LoadDatabaseFromStream(cut), rtl::Exception);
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

TEST_F(DatabaseStreamsTest, ADiskComponentHasNoDatabaseStreamAndItsFileStays) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(Dir.File("disk.adb"));
  database->CreateDatabase();
  database->Open();
  test::CreateIdTable(*database->Handle(), u"T");
  database->Close();
  const std::string before = test::FileBytes(Dir.File("disk.adb"));

  auto memory = MemoryDatabase("STREAM_SRC");
  TADLMemoryStream stream;
  memory->SaveDatabaseToStream(stream);
  memory->SaveDatabaseToFile("", Dir.File("memory.stream"));
  for (bool connected : {false, true}) {
    database->SetConnected(connected);
    stream.SetPosition(0);
    EXPECT_EQ(CodeOf([&] { database->LoadDatabaseFromStream(stream); }), 11301);
    EXPECT_EQ(CodeOf([&] { database->LoadDatabaseFromFile("", Dir.File("memory.stream")); }), 11301);
    EXPECT_EQ(database->Connected(), connected);
  }
  database->Close();
  EXPECT_EQ(test::FileBytes(Dir.File("disk.adb")), before);
}

TEST_F(DatabaseStreamsTest, EncryptionQuestionsLeaveTheComponentAsTheyFoundIt) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseFileName(Dir.File("secret.adb"));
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
  EXPECT_TRUE(closed->IsDatabaseEncrypted());
  EXPECT_TRUE(closed->IsDatabaseEncryptedByPassword());
  EXPECT_FALSE(closed->Connected());
  closed->CryptoParams().SetPassword("wrong");
  closed->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
  EXPECT_FALSE(closed->IsCryptoParamsValid());
  EXPECT_FALSE(closed->Connected());

  database->Open();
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
  EXPECT_EQ(CodeOf([&] { database->MakeExeDatabase(exe, "exe.adb"); }), 11286);
  EXPECT_EQ(CodeOf([&] { database->RemoveDatabaseFromExe(); }), 11297);
  database->CreateDatabase();
  const std::string before = test::FileBytes(Dir.File("exe.adb"));
  EXPECT_EQ(CodeOf([&] { database->MakeExeDatabase(exe, "exe.adb"); }), 11287);
  EXPECT_EQ(CodeOf([&] { database->RemoveDatabaseFromExe(); }), 11299);
  EXPECT_FALSE(std::filesystem::exists(exe));
  EXPECT_EQ(test::FileBytes(Dir.File("exe.adb")), before);
  database->SetExclusive(true);
  database->Open();
  EXPECT_NE(test::DatabaseErrorOf([&] { database->MakeExeDatabase(exe, "exe.adb"); })
                .find(u"Cannot perform this operation on an open database 2"),
            std::u16string::npos);
  database->Close();
}

}  // namespace
}  // namespace adl
