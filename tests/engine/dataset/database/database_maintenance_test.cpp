// The database component's compact, repair, copy and settings change over an
// encrypted database with tables, a foreign key, a stored function and a
// view: what the rebuilt file keeps and which cipher and options it gets,
// progress and abort, the refusals, and a file another handle holds when
// the rebuilt one should take its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/services/registry.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/database/table_rebuild_copier.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "database_files.h"

namespace adl {
namespace {

using test::CodeOf;
using test::Ids;

std::vector<int32_t> IdRange(int32_t from, int32_t to) {
  std::vector<int32_t> ids;
  for (int32_t id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

class DatabaseMaintenanceTest : public ::testing::Test {
protected:
  // kb.adb, encrypted with a password: Parent (primary key, 1..20), Child
  // (1..10, a foreign key on Parent), the stored function F1, the view
  // Recent on Parent, and the free pages of a dropped table between them.
  void SetUp() override {
    auto database = Component();
    database->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
    database->CreateDatabase();
    database->Open();
    TADLBaseSession& session = *database->Handle();
    test::CreateIdTable(session, u"Parent", true);
    test::CreateIdTable(session, u"Waste");
    test::CreateIdTable(session, u"Child");
    test::InsertIds(session, u"Parent", 1, 10);
    test::InsertIds(session, u"Waste", 1, 300);
    test::InsertIds(session, u"Child", 1, 10);
    test::InsertIds(session, u"Parent", 11, 20);
    test::AddChildKey(session);
    database->CreateStoredFunction(u"F1 RETURNS 1");
    database->CreateView(u"Recent", u"SELECT * FROM Parent", nullptr, false, u"");
    session.CreateCursor(u"Waste", false)->DeleteTable(false);
    database->Close();
    Original = test::FileBytes(Name);
  }

  // A component that never opened the file: only the password is set.
  std::unique_ptr<TADLDatabase> Component(bool exclusive = true) {
    auto database = std::make_unique<TADLDatabase>(nullptr);
    database->SetDatabaseFileName(Name);
    database->SetExclusive(exclusive);
    database->CryptoParams().SetPassword("secret");
    return database;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Everything the fixture made, read through an opened component.
  void ExpectContent(TADLDatabase& database) {
    database.Open();
    TADLBaseSession& session = *database.Handle();
    EXPECT_EQ(Ids(session, u"Parent"), IdRange(1, 20));
    EXPECT_EQ(Ids(session, u"Child"), IdRange(1, 10));
    EXPECT_FALSE(session.TableExists(u"Waste"));
    EXPECT_EQ(database.FindStoredFunction(u"F1"), u"F1 RETURNS 1");
    EXPECT_NE(session.FindView(u"Recent"), nullptr);
    // The foreign key came along: a child without parent is refused.
    test::WithTable(session, u"Child", [](TADLCursor& cursor) {
      int32_t id = 99;
      uint8_t* record = cursor.CurrentRecordBuffer();
      cursor.InternalInitRecord(record, true);
      cursor.SetFieldData(0, &id, record);
      cursor.InternalInsert();
      cursor.InternalPost(true);
      EXPECT_NE(cursor.ErrorCode(), 0);
    });
    database.Close();
  }

  test::TFunctionsAndViews Services;
  TempDir Dir;
  std::u16string Name = Dir.File("kb.adb");
  std::string Original;
};

TEST_F(DatabaseMaintenanceTest, CompactKeepsContentAndCipherOfTheFileNotOfTheEditors) {
  auto database = Component();
  std::vector<double> progress;
  database->SetOnProgress([&](rtl::TComponent* sender, double value, TADLDatabaseOperation operation, bool&) {
    EXPECT_EQ(sender, database.get());
    EXPECT_EQ(operation, dbopCompact);
    progress.push_back(value);
  });
  int tableCalls = 0;
  database->SetOnTableProgress([&](rtl::TComponent*, double, TADLTableOperation operation, bool&) {
    EXPECT_EQ(operation, tbopRepair);
    ++tableCalls;
  });
  // The tables are copied by the table component's rebuild.
  ASSERT_NE(dynamic_cast<TADLTableRebuildCopier*>(TADLServices::Find<TADLTableCopier>()), nullptr);
  database->CompactDatabase();
  // After each of the two tables, and at the end.
  EXPECT_EQ(progress, (std::vector<double>{0, 50, 100, 100}));
  EXPECT_GT(tableCalls, 0);
  EXPECT_LT(test::FileBytes(Name).size(), Original.size());
  EXPECT_EQ(Files(), std::vector<std::string>{"kb.adb"});

  EXPECT_TRUE(database->IsDatabaseEncrypted());
  ExpectContent(*database);
  EXPECT_EQ(database->CryptoParams().CryptoAlgorithm(), craRijndael_128);
}

TEST_F(DatabaseMaintenanceTest, CopyOfASharedDatabaseLeavesTheSourceAndNewSettingsComeFromTheirObjects) {
  auto shared = Component(false);
  std::string log;
  ASSERT_TRUE(shared->CopyDatabase(log, "", Dir.File("copy.adb"))) << log;
  EXPECT_EQ(test::FileBytes(Name), Original);
  auto copy = Component();
  copy->SetDatabaseFileName(Dir.File("copy.adb"));
  EXPECT_TRUE(copy->IsDatabaseEncrypted());
  ExpectContent(*copy);

  // Plain, on larger pages.
  TADLOptionsEditor options;
  options.SetPageSize(8192);
  TADLCryptoParamsEditor plain;
  auto database = Component();
  ASSERT_TRUE(database->ChangeDatabaseSettings(options, plain));
  auto reader = Component();
  reader->CryptoParams().SetPassword("");
  EXPECT_FALSE(reader->IsDatabaseEncrypted());
  ExpectContent(*reader);
  reader->Open();
  EXPECT_EQ(reader->Options().PageSize(), 8192u);
  reader->Close();
}

TEST_F(DatabaseMaintenanceTest, AnAbortBeforeTheFirstTableLeavesTheSourceAndNoNewFile) {
  auto database = Component();
  database->SetOnProgress([](rtl::TComponent*, double value, TADLDatabaseOperation, bool& abort) {
    abort = value == 0;
  });
  std::string log;
  EXPECT_FALSE(database->RepairDatabase(log, false));
  EXPECT_TRUE(log.ends_with("\r\nOperation aborted")) << log;
  const EADLException compact = test::RaisedBy([&] { database->CompactDatabase(); });
  EXPECT_EQ(compact.NativeError(), 10739);
  EXPECT_NE(compact.Message().find(u"repair database is recommended. Error log: \r\nOperation aborted"),
            std::u16string::npos);
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(test::FileBytes(Name), Original);
  EXPECT_EQ(Files(), std::vector<std::string>{"kb.adb"});
}

// A record of Parent's key put into the new table while the copy runs: the
// source's record of that key cannot be copied, and the table copy says so.
TEST_F(DatabaseMaintenanceTest, ARepairLogsTheRecordsTheTableCopyLost) {
  auto database = Component();
  bool injected = false;
  database->SetOnTableProgress([&](rtl::TComponent*, double, TADLTableOperation, bool&) {
    if (injected) return;
    injected = true;
    // The new database beside the source: a second session of the process
    // joins it.
    TADLLocalSession intruder;
    for (const std::string& name : Files())
      if (name != "kb.adb") intruder.SetDatabaseFileNameUnicode(Dir.File(name));
    intruder.SetExclusive(true);
    intruder.CryptoParams().Password = "secret";
    intruder.SetConnected(true);
    test::InsertIds(intruder, u"Parent", 15, 15, false);
    intruder.SetConnected(false);
  });
  std::string log;
  EXPECT_TRUE(database->RepairDatabase(log, false)) << log;
  EXPECT_NE(log.find("Error - repair table 'Parent' failed. Cannot copy data due to error: \r\n"), std::string::npos)
      << log;
  database->Open();
  std::vector<int32_t> ids = Ids(*database->Handle(), u"Parent");
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, IdRange(1, 20));
  database->Close();
}

TEST_F(DatabaseMaintenanceTest, OperationsTheComponentRefuses) {
  TADLOptionsEditor options;
  TADLCryptoParamsEditor crypto;
  auto memory = std::make_unique<TADLDatabase>(nullptr);
  memory->SetInMemory(true);
  auto shared = Component(false);
  struct TCase {
    TADLDatabase* Database;
    std::function<void(TADLDatabase&)> Operation;
    int32_t Code;
  };
  for (const TCase& c : std::vector<TCase>{
           {memory.get(), [](TADLDatabase& d) { d.CompactDatabase(); }, 10740},
           {memory.get(), [](TADLDatabase& d) { d.RepairDatabase(false); }, 10741},
           {memory.get(), [&](TADLDatabase& d) { d.ChangeDatabaseSettings(options, crypto); }, 50029},
           {shared.get(), [](TADLDatabase& d) { d.CompactDatabase(); }, 10743},
           {shared.get(), [](TADLDatabase& d) { d.RepairDatabase(true); }, 10743},
           {shared.get(), [&](TADLDatabase& d) { d.ChangeDatabaseSettings(options, crypto); }, 10743}})
    EXPECT_EQ(CodeOf([&] { c.Operation(*c.Database); }), c.Code);

  auto open = Component();
  open->Open();
  EXPECT_NE(test::DatabaseErrorOf([&] { open->CompactDatabase(); })
                .find(u"Cannot perform this operation on an open database 4"),
            std::u16string::npos);
  EXPECT_NE(test::DatabaseErrorOf([&] { open->CopyDatabase("", Dir.File("copy.adb")); })
                .find(u"Cannot perform this operation on an open database 2"),
            std::u16string::npos);
  open->Close();
  EXPECT_EQ(test::FileBytes(Name), Original);
}

// Another session of the process joins the source while it is rebuilt and
// keeps the file open after the rebuild let go of it.
TEST_F(DatabaseMaintenanceTest, AFileAnotherHandleHoldsIsNotReplaced) {
  auto database = Component();
  TADLLocalSession holder;
  holder.SetDatabaseFileNameUnicode(Name);
  holder.SetExclusive(true);
  holder.SetReadOnly(true);
  holder.CryptoParams().Password = "secret";
  database->SetOnProgress([&](rtl::TComponent*, double value, TADLDatabaseOperation, bool&) {
    if (value > 0 && !holder.Connected()) holder.SetConnected(true);
  });
  const EADLException busy = test::RaisedBy([&] { database->CompactDatabase(); });
  EXPECT_EQ(busy.NativeError(), 12166);
  EXPECT_NE(busy.Message().find(Name), std::u16string::npos);
  holder.SetConnected(false);
  EXPECT_EQ(test::FileBytes(Name), Original);
  EXPECT_EQ(Files(), std::vector<std::string>{"kb.adb"});
}

}  // namespace
}  // namespace adl
