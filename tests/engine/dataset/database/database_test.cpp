// The database component: connecting and reference counts with their
// events, settings read back from the file, the parameter clamps, the exact
// texts of its refusals, the catalogue questions that connect for the call,
// transactions seen from a second component, and deleting and renaming
// databases (memory databases in use, files held by another process).
#include "engine/dataset/database/database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/session.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/session/session.h"
#include "engine/storage/session/local_session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/table/database/database_registry.h"
#include "rtl/collections/string_list.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/base/system.h"
#include "rtl/text/code_page.h"
#include "support/child_process.h"
#include "support/fake_stored_function_catalog.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::CodeOf;
using test::DatabaseErrorOf;
using test::RaisedBy;

// The component is made without an owner, so the returned unique_ptr alone destroys it.
// componentName is the prefix of its error texts ("DB1: ..."), while databaseName is the name
// sessions look it up by. Nothing is created or opened here, and a caller that sets no file name
// gets the built-in memory database on Open.
std::unique_ptr<TADLDatabase> NamedDatabase(const std::u16string& componentName, const std::string& databaseName) {
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetName(componentName);
  database->SetDatabaseName(databaseName);
  return database;
}

// A table T (Id integer) through the connected component's engine session.
void CreateTableT(TADLDatabase& database) {
  // Handle() is used without a check, so callers must have opened the component first. The three
  // helpers for T share this precondition.
  std::unique_ptr<TADLCursor> cursor = database.Handle()->CreateCursor(u"T", false);
  TADLFieldDefs fields;
  test::AddField(fields, u"Id", aftInteger);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  // The empty index and constraint lists leave T with its single field, which is why InsertIntoT
  // fills only field 0.
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->CloseTable();
}

// Every call opens a cursor of its own and closes it again, so the count is what that component
// sees at that moment. The transaction test depends on this to compare two components between
// steps.
int64_t RowsOfT(TADLDatabase& database) {
  std::unique_ptr<TADLCursor> cursor = database.Handle()->CreateCursor(u"T", false);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  const int64_t rows = cursor->RecordCount();
  cursor->CloseTable();
  return rows;
}

// The order matters: the buffer is made the cursor's current record, then initialised, then
// filled, and only after that inserted and posted. The id is handed over by address as a 32-bit
// value, which matches the aftInteger field of T.
void InsertIntoT(TADLDatabase& database, int32_t id) {
  std::unique_ptr<TADLCursor> cursor = database.Handle()->CreateCursor(u"T", false);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  uint8_t* record = cursor->AllocateRecordBuffer();
  cursor->SetCurrentRecordBuffer(record);
  cursor->InternalInitRecord(record, true);
  cursor->SetFieldData(0, &id, record);
  cursor->InternalInsert();
  cursor->InternalPost(true);
  // EXPECT and not ASSERT, because ASSERT would return from the helper on failure and skip closing
  // the table and freeing the buffer below.
  EXPECT_EQ(cursor->ErrorCode(), 0) << rtl::WideToUtf8(cursor->ErrorMessage());
  cursor->CloseTable();
  // The buffer is the cursor's current record, so it is released only once the table is closed,
  // and through the cursor that allocated it.
  cursor->FreeRecordBuffer(record);
}

// Ignores the database data it is given and hands out a new fake catalogue per call, so a test can
// put functions straight into the catalogue and watch them come back through the component.
class TFakeCatalogFactory : public TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData&) const override {
    return std::make_unique<test::TFakeCatalog>();
  }
};

class DatabaseTest : public ::testing::Test {
protected:
  // Two calls with the same file give two separate components with equal names, for example both
  // "DB1" and "DB_kb.adb", pointing at one file. The file itself does not appear until
  // CreateDatabase is called.
  std::unique_ptr<TADLDatabase> DiskDatabase(const std::string& file = "kb.adb") {
    auto database = NamedDatabase(u"DB1", "DB_" + file);
    database->SetDatabaseFileName(Dir.File(file));
    return database;
  }

  // As a fixture member it outlives the local variables of a test body, so the components are
  // destroyed before the directory object is.
  TempDir Dir;
};

// The steps build on each other: each one starts from the state the previous one left. Two opens
// raise the count to 2, yet a single Close takes it to 0 and disconnects, and a further Close
// fires no events.
TEST_F(DatabaseTest, OpenCountsReferencesAndCloseEndsTheConnectionWhateverTheCount) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  std::vector<std::string> events;
  database->SetBeforeConnect([&](TADLDatabase*) { events.push_back("BeforeConnect"); });
  database->SetAfterConnect([&](TADLDatabase*) { events.push_back("AfterConnect"); });
  database->SetBeforeDisconnect([&](TADLDatabase*) { events.push_back("BeforeDisconnect"); });
  database->SetAfterDisconnect([&](TADLDatabase*) { events.push_back("AfterDisconnect"); });
  struct Step {
    std::function<void(TADLDatabase&)> Action;
    std::vector<std::string> Events;
    int32_t RefCount;
    bool Connected;
  };
  // The last two steps belong together. With a count of 1, giving up the kept connection changes
  // nothing yet; when the session then releases that last reference, the count goes from 1 to 0
  // and the database disconnects.
  const std::vector<Step> steps = {
      {[](TADLDatabase& d) { d.Open(); }, {"BeforeConnect", "AfterConnect"}, 1, true},
      {[](TADLDatabase& d) { d.Open(); }, {}, 2, true},
      {[](TADLDatabase& d) { d.Close(); }, {"BeforeDisconnect", "AfterDisconnect"}, 0, false},
      {[](TADLDatabase& d) { d.Close(); }, {}, 0, false},
      {[](TADLDatabase& d) { d.Open(); }, {"BeforeConnect", "AfterConnect"}, 1, true},
      // Only a database no one uses closes when it stops keeping its connection.
      {[](TADLDatabase& d) { d.SetKeepConnection(false); }, {}, 1, true},
      {[](TADLDatabase& d) { DefaultSession()->CloseDatabase(&d); },
       {"BeforeDisconnect", "AfterDisconnect"}, 0, false},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    // Clearing first makes each comparison cover the events of that step alone, so an empty list
    // in the table proves that nothing fired.
    events.clear();
    steps[i].Action(*database);
    EXPECT_EQ(events, steps[i].Events) << "step " << i;
    EXPECT_EQ(database->RefCount(), steps[i].RefCount) << "step " << i;
    EXPECT_EQ(database->Connected(), steps[i].Connected) << "step " << i;
  }
}

// One component writes the file with chosen settings, and a second one, configured differently,
// opens it. What the second reports afterwards must come from the file and not from its own
// setters.
TEST_F(DatabaseTest, OpenReadsTheFileSettingsBack) {
  auto creating = DiskDatabase();
  creating->Options().SetPageSize(8192);
  creating->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
  creating->CryptoParams().SetPassword("secret");
  creating->CreateDatabase();
  auto database = DiskDatabase();
  database->CryptoParams().SetCryptoAlgorithm(craRijndael_128);
  database->CryptoParams().SetPassword("secret");
  // Set to differ from the file on purpose: the creating component never chose a mode, and after
  // Open this one must report acmCTS instead of acmCBC.
  database->CryptoParams().SetCryptoMode(acmCBC);
  // Pins the value before Open, so the change from 4096 to 8192 can only come from reading the
  // file.
  EXPECT_EQ(database->Options().PageSize(), 4096u);
  database->Open();
  EXPECT_EQ(database->Options().PageSize(), 8192u);
  EXPECT_EQ(database->Options().ExtentPageCount(), 8);
  EXPECT_EQ(database->CryptoParams().CryptoAlgorithm(), craRijndael_128);
  EXPECT_EQ(database->CryptoParams().CryptoMode(), acmCTS);
  EXPECT_TRUE(database->Handle()->IsDatabaseEncrypted());
}

TEST_F(DatabaseTest, AFailedConnectSaysDatabaseOpenErrorWithItsCause) {
  {
    // The inner scope ends the handle's life before Open is tried, so the failure comes from the
    // content and not from a file still held here.
    rtl::TFileHandle garbage(Dir.File("garbage.adb"), rtl::FileModeFromOpenMode(rtl::fmCreate));
    const char text[] = "not a database at all, only some text that is long enough to be read as a header";
    garbage.Write(text, sizeof text, 0);
  }
  auto database = DiskDatabase("garbage.adb");
  int connects = 0;
  database->SetAfterConnect([&](TADLDatabase*) { ++connects; });
  const std::u16string text = DatabaseErrorOf([&] { database->Open(); });
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix.
  EXPECT_EQ(text.rfind(u"DB1: Database open error\r\n", 0), 0u) << rtl::WideToUtf8(text);
  // A longer text proves that a cause follows the first line, without fixing its wording.
  EXPECT_GT(text.size(), std::u16string(u"DB1: Database open error\r\n").size());
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(database->RefCount(), 0);
  EXPECT_EQ(connects, 0);
  EXPECT_FALSE(database->TableExists(u"T"));  // an unopenable database has no tables
}

TEST(DatabaseParamsTest, SettersKeepTheValuesInRange) {
  TADLOptionsEditor options;
  TADLLockParamsEditor lock;
  struct Case {
    std::function<void()> Set;
    std::function<int64_t()> Get;
    int64_t Expected;
  };
  // Cases share the two editor objects, so each Get has to run straight after its own Set, as the
  // loop does. Page size 100 is raised to 128 and 70000 is cut to 65535. Note that zero lock
  // retries become 1000, whereas a delay of -1 becomes 1.
  const std::vector<Case> cases = {
      {[&] { options.SetPageSize(100); }, [&] { return options.PageSize(); }, 128},
      {[&] { options.SetPageSize(70000); }, [&] { return options.PageSize(); }, 65535},
      {[&] { options.SetExtentPageCount(1000); }, [&] { return options.ExtentPageCount(); }, 256},
      {[&] { options.SetExtentPageCount(1); }, [&] { return options.ExtentPageCount(); }, 4},
      {[&] { options.SetRandomSearchRetryCount(0); }, [&] { return options.RandomSearchRetryCount(); }, 1},
      {[&] { options.SetRandomSearchRetryCount(500); }, [&] { return options.RandomSearchRetryCount(); }, 100},
      {[&] { options.SetMaxSessionCount(0); }, [&] { return options.MaxSessionCount(); }, 1},
      {[&] { options.SetMaxSessionCount(2000000); }, [&] { return options.MaxSessionCount(); }, 1000000},
      {[&] { lock.SetRetryCount(0); }, [&] { return lock.RetryCount(); }, 1000},
      {[&] { lock.SetDelay(-1); }, [&] { return lock.Delay(); }, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    cases[i].Set();
    EXPECT_EQ(cases[i].Get(), cases[i].Expected) << "case " << i;
  }
  // A fresh editor is needed here, because the cases above have already changed the values in
  // options.
  TADLOptionsEditor defaults;
  EXPECT_EQ(defaults.MaxSessionCount(), 405u);
  EXPECT_EQ(defaults.RandomSearchRetryCount(), 10u);
  EXPECT_EQ(defaults.ExtentPageCount(), 8);
}

// The number at the end of the text tells which check refused: 2 for creating, 3 for a name
// already in use, 4 for changing the session. Callers and this test rely on the exact wording.
TEST_F(DatabaseTest, RefusalsSayExactlyWhereTheyCameFrom) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  database->Open();
  EXPECT_EQ(DatabaseErrorOf([&] { database->CreateDatabase(); }),
            u"DB1: Cannot perform this operation on an open database 2");
  EXPECT_EQ(DatabaseErrorOf([&] { database->SetSessionName("Other"); }),
            u"DB1: Cannot perform this operation on an open database 4");
  auto second = NamedDatabase(u"DB2", "SECOND");
  // The open component is named "DB_kb.adb", so this also shows that the clash is found regardless
  // of case. The RefCount in the text is that of the open component, as DB2 was never opened.
  const std::u16string text = DatabaseErrorOf([&] { second->SetDatabaseName("db_KB.ADB"); });
  EXPECT_EQ(text.rfind(u"Cannot perform this operation on an open database 3\r\nTemporary = False\r\nRefCount = 1\r\n"
                       u"Name = db_KB.ADB\r\nDatabase = ",
                       0),
            0u)
      << rtl::WideToUtf8(text);
  // The last two values vary from run to run, so only the total length is compared, with eight
  // characters standing in for each.
  EXPECT_EQ(text.size(), std::u16string(u"Cannot perform this operation on an open database 3\r\nTemporary = False\r\n"
                                        u"RefCount = 1\r\nName = db_KB.ADB\r\nDatabase = 01234567\r\nSelf = 01234567")
                             .size());
  database->Close();
  auto unnamed = NamedDatabase(u"DB1x", "");
  EXPECT_EQ(DatabaseErrorOf([&] { unnamed->Open(); }), u"DB1x: Database name missing");
  // StartTransaction does not connect by itself. It reports the closed state even though the name
  // is missing too, whereas Open reports the name.
  EXPECT_EQ(DatabaseErrorOf([&] { unnamed->StartTransaction(); }), u"DB1x: Database is not opened");
}

TEST_F(DatabaseTest, AnEmptyFileNameConnectsToTheMemoryDatabase) {
  auto database = NamedDatabase(u"DBM", "ADLDB_WQT");
  // No CreateDatabase comes first, unlike with a file: the memory database is already there.
  database->Open();
  EXPECT_TRUE(database->Connected());
  auto* local = dynamic_cast<TADLLocalSession*>(database->Handle());
  ASSERT_NE(local, nullptr);
  // Comparing pointers shows that the session works on the engine's own "MEMORY" data, although
  // the component's database name is a different one.
  EXPECT_EQ(local->DatabaseData(), FindDatabaseData(true, false, "MEMORY", u""));
}

TEST_F(DatabaseTest, ClosedDatabaseFiguresFileNamesAndMessages) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  // The format version can be read without a connection, while density and page count answer 0
  // when closed instead of raising.
  EXPECT_EQ(database->FormatVersion(), 16.0);
  EXPECT_EQ(database->Density(), 0.0);
  EXPECT_EQ(database->TotalPageCount(), 0);
  // Every form of SendMessage: a local database has no server.
  TADLMemoryStream message;
  // The same four calls run twice. Closed, they fail on the connection; open, they fail because
  // the operation is not supported, so the connection check comes first.
  const std::vector<std::function<void()>> sends{[&] { database->SendMessage(u"hello"); },
                                                 [&] { database->SendMessage(std::string_view("hello")); },
                                                 [&] { database->SendMessage("hello", 5); },
                                                 [&] { database->SendMessage(message); }};
  for (const auto& send : sends) EXPECT_EQ(DatabaseErrorOf(send), u"DB1: Database is not opened");
  // The client/server events are kept, and a local database never fires them.
  int fired = 0;
  database->SetOnError([&](rtl::TComponent*, int32_t, int32_t, const std::string&) { ++fired; });
  database->SetBeforeConnectionLost([&](TADLDatabase*) { ++fired; });
  database->SetOnReceiveTextMessage([&](const std::string&) { ++fired; });
  database->SetOnReceiveStreamMessage([&](rtl::TStream&) { ++fired; });
  database->Open();
  EXPECT_GT(database->TotalPageCount(), 0);
  EXPECT_GT(database->Density(), 0.0);
  for (const auto& send : sends) EXPECT_EQ(DatabaseErrorOf(send), u"Error - operation is not supported");
  // A handler converts to true when one is set. AfterServerShutdown was never assigned, so it has
  // to read as empty.
  EXPECT_TRUE(database->OnError() && database->BeforeConnectionLost() && database->OnReceiveTextMessage() &&
              database->OnReceiveStreamMessage());
  EXPECT_FALSE(database->AfterServerShutdown());
  // Setting either file name empties the other and disconnects first.
  database->SetDatabaseFileNameAnsi("other.adb");
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(database->DatabaseFileNameUnicode(), u"");
  database->SetDatabaseFileNameUnicode(Dir.File("kb.adb"));
  EXPECT_EQ(database->DatabaseFileNameAnsi(), "");
}

// Both components turn sharing on before the borrower takes the name of an open database. In the
// refusals test the same step without sharing raises an error.
TEST_F(DatabaseTest, SharedHandlesAreLentAndForeignHandlesRefused) {
  auto lender = DiskDatabase();
  lender->CreateDatabase();
  lender->SetHandleShared(true);
  lender->Open();
  auto borrower = NamedDatabase(u"Borrower", "");
  borrower->SetHandleShared(true);
  // The borrower has no file name of its own, so the database name is its only link to the
  // lender's connection.
  borrower->SetDatabaseName(lender->DatabaseName());
  borrower->Open();
  EXPECT_EQ(borrower->Handle(), lender->Handle());
  borrower->Close();  // a borrowed engine session stays connected
  EXPECT_TRUE(lender->Handle()->Connected());
  // Declared before the component that will point at it, so it is destroyed after that component.
  // It lives on the stack, so the component must never delete it.
  TADLLocalSession foreign;
  auto taking = NamedDatabase(u"Taking", "TAKING");
  EXPECT_EQ(DatabaseErrorOf([&] { taking->SetHandle(&foreign); }),
            u"Taking: Database handle owned by a different session");
  // Ownership is judged by the session manager: once the handle carries the default session's
  // manager, the call refused above succeeds, and it connects without an Open.
  foreign.SetSessionComponentManager(DefaultSession()->Handle());
  taking->SetHandle(&foreign);
  EXPECT_TRUE(taking->Connected());
  taking->Close();
  EXPECT_EQ(taking->Handle(), nullptr);
}

TEST_F(DatabaseTest, AConnectedStateReadWhileLoadingConnectsWhenLoadingEnds) {
  // As the program's data module stores its database: connected, no file.
  rtl::TComponent module(nullptr);
  // The module is the component's owner, so this is a plain pointer that the test must not delete.
  auto* database = rtl::TComponent::Create<TADLDatabase>(&module);
  module.BeginLoading();
  database->SetDatabaseName("ADLDB_LOADED");
  database->SetSessionName("Default");
  // During loading the request is only remembered, since other properties may still be to come.
  // EndLoading on the module then carries it out and counts one reference, like an Open.
  database->SetConnected(true);
  EXPECT_FALSE(database->Connected());
  module.EndLoading();
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(database->RefCount(), 1);
  database->Close();
  // After Close the same component can be pointed at a file and used as usual, so nothing of the
  // loading state lingers.
  database->SetDatabaseFileName(Dir.File("kb.adb"));
  database->CreateDatabase();
  database->Open();
  EXPECT_TRUE(database->Connected());
}

TEST_F(DatabaseTest, TableExistsConnectsForTheQuestionAndIgnoresCase) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  database->Open();
  CreateTableT(*database);
  database->Close();
  // The component is closed here, so the call connects, asks and disconnects again. The table was
  // created as T and is found as "t"; an empty name gives false and no error.
  EXPECT_TRUE(database->TableExists(u"t"));
  EXPECT_FALSE(database->TableExists(u"U"));
  EXPECT_FALSE(database->TableExists(u""));
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(database->GetTablesInfo(false).size(), 1u);
  EXPECT_FALSE(database->Connected());
  rtl::TStringList names;
  DefaultSession()->GetTableNames(database->DatabaseName(), false, false, names);
  EXPECT_EQ(names.Count(), 1);
  TADLWideStringList wideNames;
  // The entry put in beforehand must vanish, which shows that the list is replaced and not
  // appended to.
  wideNames.Add(u"stale");
  DefaultSession()->GetTableNames(database->DatabaseName(), false, false, wideNames);
  ASSERT_EQ(wideNames.Count(), 1);
  EXPECT_EQ(wideNames.Strings(0), u"T");
  // The session opened the application's component, which keeps its connection.
  EXPECT_TRUE(database->Connected());
  // Connected with a count of 0 is a valid state: the session has released its reference, but the
  // component keeps the connection until someone closes it.
  EXPECT_EQ(database->RefCount(), 0);
}

TEST_F(DatabaseTest, CommitAndRollbackAreSeenFromASecondComponent) {
  auto writer = DiskDatabase();
  writer->CreateDatabase();
  writer->Open();
  CreateTableT(*writer);
  auto reader = NamedDatabase(u"Reader", "READER");
  // The two components have different database names but the same file, so the reader sees the
  // writer's changes only through the shared database.
  reader->SetDatabaseFileName(writer->DatabaseFileName());
  reader->Open();
  writer->StartTransaction();
  EXPECT_TRUE(writer->InTransaction());
  InsertIntoT(*writer, 1);
  // The insert is not committed yet, so the reader still counts 0 rows; after the commit it counts
  // 1.
  EXPECT_EQ(RowsOfT(*reader), 0);
  writer->Commit(false);
  EXPECT_FALSE(writer->InTransaction());
  EXPECT_EQ(RowsOfT(*reader), 1);
  writer->StartTransaction();
  InsertIntoT(*writer, 2);
  writer->Rollback();
  EXPECT_EQ(RowsOfT(*reader), 1);
  // The writer has to lose its own second row as well: both sides count 1, not 2, after the
  // rollback.
  EXPECT_EQ(RowsOfT(*writer), 1);
}

TEST_F(DatabaseTest, DeletingAMemoryDatabaseInUseIsRefusedEvenWithoutTheNameCheck) {
  auto creating = NamedDatabase(u"M1", "MEM_ONE");
  creating->SetInMemory(true);
  creating->CreateDatabase();
  // Taken after the creation and before the open, so the later drop by exactly one shows that
  // deletion removed the entry and that opening and closing left none behind.
  const int32_t registered = DatabaseRegistry().Count();
  creating->Open();
  auto dropping = NamedDatabase(u"M2", "MEM_ONE");
  dropping->SetSkipDatabaseNameCheck(true);  // as DROP DATABASE configures it
  dropping->SetInMemory(true);
  // The dropping component is not connected itself, so the count of 1 in the message is the other
  // component's session.
  const EADLException e = RaisedBy([&] { dropping->DeleteDatabase(); });
  EXPECT_EQ(e.NativeError(), 11945);
  EXPECT_EQ(e.Message(), u"Error - database 'MEM_ONE' is used by other sessions, count = 1 - Native error: 11945");
  EXPECT_TRUE(creating->Connected());
  creating->Close();
  dropping->DeleteDatabase();
  EXPECT_EQ(DatabaseRegistry().Count(), registered - 1);
  dropping->DeleteDatabase();  // no longer there: nothing to do
  // The built-in memory database lives as long as the engine.
  auto builtIn = NamedDatabase(u"M3", "MEMORY");
  builtIn->SetSkipDatabaseNameCheck(true);
  builtIn->SetInMemory(true);
  builtIn->DeleteDatabase();
  // The delete above returns without raising, so only this lookup shows that the data is still
  // registered.
  EXPECT_NE(FindDatabaseData(true, false, "MEMORY", u""), nullptr);
}

TEST_F(DatabaseTest, StoredFunctionCallsNeedAConnectionAndReachTheCatalogue) {
  // Installed before the database is created, so that the catalogue belonging to it is the fake
  // one. The cast further down depends on this.
  TADLScopedService<TADLStoredFunctionCatalogFactory> factory{std::make_unique<TFakeCatalogFactory>()};
  auto database = NamedDatabase(u"SF", "MEM_FUNCTIONS");
  database->SetInMemory(true);
  database->CreateDatabase();
  std::u16string sql;
  TADLVariant result;
  TADLWideStringList names, scripts;
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { database->GetStoredFunctions(names, scripts, true); },
           [&] { database->ExecuteStoredFunction(u"F1", result, nullptr); },
           [&] { database->ExportStoredFunctionsToSQL(sql); }})
    EXPECT_EQ(DatabaseErrorOf(call), u"SF: Database is not opened");

  database->Open();
  // static_cast checks nothing at run time and is valid only because the installed factory makes a
  // TFakeCatalog. The lookup result is dereferenced directly, which works because the database was
  // created above.
  auto& catalog = static_cast<test::TFakeCatalog&>(
      *FindDatabaseData(true, false, "MEM_FUNCTIONS", u"")->StoredFunctionsManager());
  catalog.Functions.emplace_back(u"F1", u"F1 RETURN 1");
  database->GetStoredFunctions(names, scripts, true);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), u"F1");
  EXPECT_EQ(scripts.Strings(0), u"F1 RETURN 1");
  EXPECT_TRUE(database->ExecuteStoredFunction(u"F1", result, nullptr));
  // An unknown function is answered with false and does not raise.
  EXPECT_FALSE(database->ExecuteStoredFunction(u"F2", result, nullptr));
  database->ExportStoredFunctionsToSQL(sql);
  // The export ends the stored script with a semicolon: "F1 RETURN 1" becomes "F1 RETURN 1;".
  EXPECT_EQ(sql, u"F1 RETURN 1;");
  database->Close();
  database->SetSkipDatabaseNameCheck(true);
  // A memory database stays registered after Close, so it is deleted here to keep it from reaching
  // later tests in the same process. The Close has to come first, as a database in use refuses
  // deletion.
  database->DeleteDatabase();
}

TEST_F(DatabaseTest, DeleteGivesUpOnAFileAnotherProcessHolds) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  // The child opens the file, reports with 'h' and then blocks in Receive, which keeps the handle
  // open until the parent answers. The parent waits for the 'h' so that it cannot try the delete
  // too early.
  ChildProcess holder([&](ChildProcess& self) {
    rtl::TFileHandle held(database->DatabaseFileName(), rtl::FileModeFromOpenMode(rtl::fmOpenRead | rtl::fmShareDenyNone));
    self.Send('h');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'h');
  const uint32_t start = rtl::GetTickCount();
  const EADLException e = RaisedBy([&] { database->DeleteDatabase(); });
  // At least 100 ms must pass, so the delete does not give up at once. The unsigned difference
  // stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000060 it gives 112.
  EXPECT_GE(rtl::GetTickCount() - start, 100u);
  EXPECT_EQ(e.NativeError(), 12166);
  EXPECT_NE(e.Message().find(database->DatabaseFileName()), std::u16string::npos);
  holder.Send('x');
  // Waiting for the child to end guarantees that its handle is closed before the second delete,
  // which would otherwise race with it.
  EXPECT_EQ(holder.Wait(), 0);
  database->DeleteDatabase();
  EXPECT_FALSE(rtl::FileExists(database->DatabaseFileName()));
}

TEST_F(DatabaseTest, RenameMovesAFileNamedInUtf16AndARefusedMoveRaisesKeepingTheNames) {
  auto database = DiskDatabase();
  database->CreateDatabase();
  const std::u16string moved = Dir.File("moved.adb");
  // The first name is left empty and the UTF-16 name in the second argument is used. The
  // component's own file name follows the move, so it can be opened afterwards without being set
  // again.
  database->RenameDatabase("", moved);
  EXPECT_EQ(database->DatabaseFileName(), moved);
  EXPECT_TRUE(rtl::FileExists(moved));
  auto other = DiskDatabase("other.adb");
  other->CreateDatabase();
  // The target already exists, so the move fails. The component must then go on naming the file
  // that is really there, or the next Open would look in the wrong place.
  EXPECT_THROW(database->RenameDatabase("", other->DatabaseFileName()), rtl::EOSError);
  EXPECT_EQ(database->DatabaseFileName(), moved);
  database->RenameDatabase("", moved);  // the same name: nothing to do
  // Opening at the end shows that the database is still usable under its new name after the
  // refused move.
  database->Open();
  EXPECT_TRUE(database->Connected());
}

}  // namespace
}  // namespace adl
