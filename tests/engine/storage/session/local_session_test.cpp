// Local session: connecting to a database file and to "TEMP", sessions that
// share one database data, failed connects and probes that leave the
// registry as it was, the transaction calls, the catalogue calls, and a
// session attached by a question that must not give back another session's
// slot.
#include "engine/storage/session/local_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/meta/view_defs.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "rtl/collections/string_list.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/data/transaction.h"
#include "engine/table/database/database_registry.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;

std::unique_ptr<TADLLocalSession> DiskSession(const std::u16string& fileName, bool exclusive = false) {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetDatabaseFileNameUnicode(fileName);
  session->SetExclusive(exclusive);
  session->Options().MaxSessionCount = 16;
  session->Options().PageSize = 4096;
  session->Options().ExtentPageCount = 8;
  return session;
}

std::unique_ptr<TADLLocalSession> TempSession() {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetTemporary(true);
  session->SetDatabaseName(TADLTemporaryDatabaseData::Name);
  return session;
}

class LocalSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    FRegistered = DatabaseRegistry().Count();
    DiskSession(Name)->CreateDatabase();
  }
  void TearDown() override { EXPECT_EQ(DatabaseRegistry().Count(), FRegistered); }

  TADLDatabaseData* FindFile() { return FindDatabaseData(false, false, "", Name); }

  TempDir Dir;
  std::u16string Name = Dir.File("kb.adb");

private:
  int32_t FRegistered = 0;
};

TEST_F(LocalSessionTest, TwoSessionsShareOneDatabaseDataThatGoesWithTheLast) {
  auto first = DiskSession(Name);
  auto second = DiskSession(Name);
  EXPECT_FALSE(first->Connected());
  EXPECT_EQ(first->SessionID(), -1);
  first->SetConnected(true);
  second->SetConnected(true);
  ASSERT_NE(first->DatabaseData(), nullptr);
  EXPECT_EQ(first->DatabaseData(), second->DatabaseData());
  EXPECT_EQ(first->DatabaseData(), FindFile());
  EXPECT_EQ(first->DatabaseData()->SessionsCount(), 2);
  EXPECT_NE(first->SessionID(), second->SessionID());
  auto* disk = dynamic_cast<TADLDiskDatabaseData*>(first->DatabaseData());
  ASSERT_NE(disk, nullptr);

  first->SetConnected(false);
  EXPECT_FALSE(first->Connected());
  EXPECT_EQ(first->SessionID(), -1);
  EXPECT_TRUE(disk->IsOpened());
  second->SetConnected(false);
  EXPECT_EQ(FindFile(), nullptr);
}

TEST_F(LocalSessionTest, TempSessionsConnectWithIdZeroAndTempStays) {
  auto session = TempSession();
  session->SetConnected(true);
  EXPECT_TRUE(session->Connected());
  EXPECT_EQ(session->SessionID(), 0);
  EXPECT_TRUE(session->DatabaseData()->Temporary());
  TADLDatabaseData* temp = session->DatabaseData();
  session->SetConnected(false);
  EXPECT_EQ(session->SessionID(), -1);
  EXPECT_EQ(FindDatabaseData(false, true, "TEMP", {}), temp);
}

TEST_F(LocalSessionTest, AFailedConnectLeavesTheRegistryAndTheSessionAsTheyWere) {
  auto session = DiskSession(Dir.File("missing.adb"));
  const int32_t registered = DatabaseRegistry().Count();
  EXPECT_ANY_THROW(session->SetConnected(true));
  EXPECT_FALSE(session->Connected());
  EXPECT_EQ(session->SessionID(), -1);
  EXPECT_EQ(DatabaseRegistry().Count(), registered);
}

TEST_F(LocalSessionTest, TransactionCalls) {
  auto temp = TempSession();
  EXPECT_EQ(CodeOf([&] { temp->StartTransaction(); }), 10813);
  EXPECT_EQ(CodeOf([&] { temp->Commit(false); }), 10815);
  EXPECT_EQ(CodeOf([&] { temp->Rollback(); }), 10817);
  temp->SetConnected(true);
  EXPECT_EQ(CodeOf([&] { temp->StartTransaction(); }), 10831);
  EXPECT_FALSE(temp->InTransaction());

  auto disk = DiskSession(Name);
  disk->SetConnected(true);
  EXPECT_EQ(CodeOf([&] { disk->Commit(false); }), 10816);
  EXPECT_EQ(CodeOf([&] { disk->Rollback(); }), 10818);
  disk->StartTransaction();
  EXPECT_TRUE(disk->InTransaction());
  EXPECT_EQ(disk->CurrentTransaction(), disk->Transaction());
  EXPECT_EQ(CodeOf([&] { disk->StartTransaction(); }), 10814);
  disk->Commit(false);
  EXPECT_FALSE(disk->InTransaction());
  disk->StartTransaction();
  disk->Rollback();
  EXPECT_FALSE(disk->InTransaction());
  // A disconnect ends an open transaction.
  disk->StartTransaction();
  disk->SetConnected(false);
  EXPECT_FALSE(disk->InTransaction());
}

// A session attached by a question holds no slot: letting go of the
// database must leave the slot of the session that now has its old number.
TEST_F(LocalSessionTest, AnAttachedOnlySessionGivesBackNoSlot) {
  auto asking = DiskSession(Name);
  asking->SetConnected(true);
  const int32_t askingSlot = asking->SessionID();
  asking->SetConnected(false);
  EXPECT_EQ(asking->SessionID(), -1);

  auto holder = DiskSession(Name);
  holder->SetConnected(true);
  EXPECT_EQ(holder->SessionID(), askingSlot);

  EXPECT_GT(asking->GetFormatVersion(), 0);
  EXPECT_TRUE(asking->Connected());
  EXPECT_TRUE(asking->AttachedOnly());
  EXPECT_EQ(asking->SessionID(), -1);
  asking->SetConnected(true);  // already reported connected: nothing
  EXPECT_EQ(asking->SessionID(), -1);
  asking->SetConnected(false);
  EXPECT_FALSE(asking->Connected());
  EXPECT_EQ(holder->DatabaseData()->SessionsCount(), 1);

  auto third = DiskSession(Name);
  third->SetConnected(true);
  EXPECT_NE(third->SessionID(), holder->SessionID());
  third->SetConnected(false);
  holder->SetConnected(false);
  EXPECT_EQ(FindFile(), nullptr);
}

// The database data an attached-only session found goes when the last
// connected session leaves; the question session finds its database again.
TEST_F(LocalSessionTest, AnAttachedOnlySessionOutlivesTheDatabaseDataItFound) {
  auto connected = DiskSession(Name);
  connected->SetConnected(true);
  auto asking = DiskSession(Name);
  EXPECT_FALSE(asking->TableExists(u"T"));
  EXPECT_EQ(asking->DatabaseData(), connected->DatabaseData());
  connected->SetConnected(false);
  EXPECT_EQ(FindFile(), nullptr);

  EXPECT_GT(asking->GetTotalPageCount(), 0);
  EXPECT_EQ(asking->GetFreePageCount(), 0);
  EXPECT_NE(FindFile(), nullptr);
  asking->SetConnected(false);
  EXPECT_EQ(FindFile(), nullptr);
}

TEST_F(LocalSessionTest, ProbesLeaveTheRegistryAsItWas) {
  auto probing = DiskSession(Name);
  EXPECT_FALSE(probing->IsDatabaseEncrypted());
  EXPECT_TRUE(probing->IsCryptoParamsValid());
  EXPECT_TRUE(probing->IsArdavelDatabaseFile());
  EXPECT_FALSE(probing->Connected());
  EXPECT_EQ(FindFile(), nullptr);

  auto connected = DiskSession(Name);
  connected->SetConnected(true);
  EXPECT_FALSE(probing->IsDatabaseEncrypted());
  EXPECT_FALSE(probing->Connected());
  EXPECT_EQ(FindFile(), connected->DatabaseData());
  EXPECT_EQ(connected->DatabaseData()->SessionsCount(), 1);
  connected->SetConnected(false);

  // A failed probe too.
  auto missing = DiskSession(Dir.File("missing.adb"));
  const int32_t registered = DatabaseRegistry().Count();
  EXPECT_ANY_THROW(missing->MakeExeDatabase(Dir.File("missing"), Dir.File("out")));
  EXPECT_FALSE(missing->Connected());
  EXPECT_EQ(DatabaseRegistry().Count(), registered);
}

TEST_F(LocalSessionTest, CreateDatabaseRefusesAnOpenDatabase) {
  auto connected = DiskSession(Name);
  connected->SetConnected(true);
  const std::string before = ReadFileBytes(Name);
  auto creating = DiskSession(Name);
  EXPECT_EQ(CodeOf([&] { creating->CreateDatabase(); }), 20092);
  EXPECT_FALSE(creating->Connected());
  EXPECT_EQ(ReadFileBytes(Name), before);
  connected->SetConnected(false);

  auto fresh = DiskSession(Dir.File("new.adb"));
  EXPECT_FALSE(fresh->GetDatabaseExists());
  fresh->CreateDatabase();
  EXPECT_FALSE(fresh->Connected());
  EXPECT_TRUE(fresh->GetDatabaseExists());
}

TEST_F(LocalSessionTest, CallsOfADetachedSession) {
  auto session = DiskSession(Name);
  TADLWideStringList names;
  names.Add(u"kept");
  session->GetTablesList(names);
  EXPECT_EQ(names.Count(), 1);
  EXPECT_TRUE(session->GetTablesInfo(true).empty());
  const TADLTableState state = session->GetTableState(u"T");
  EXPECT_EQ(state.TableState, 0u);
  EXPECT_EQ(state.TableMetaDataState, 0u);
  EXPECT_EQ(session->GetTableComment(u"T"), u"");
  EXPECT_EQ(session->FindView(u"V"), nullptr);
  session->RemoveAllLocks();
  session->ClearCache();

  TADLVariant result;
  std::u16string sql;
  const std::pair<int32_t, std::function<void()>> calls[] = {
      {11235, [&] { session->FlushFileBuffers(); }},
      {11969, [&] { session->SetTableComment(u"T", u"c"); }},
      {12000, [&] { session->CreateStoredFunction(u"f"); }},
      {12104, [&] { session->CreateStoredFunction(nullptr, u"f"); }},
      {12001, [&] { session->DropStoredFunction(u"f"); }},
      {12209, [&] { session->AlterStoredFunction(u"f", u"g"); }},
      {12223, [&] { session->AlterStoredFunctionRename(u"f", u"g"); }},
      {12002, [&] { session->ExecuteStoredFunction(u"f", result, nullptr); }},
      {12003, [&] { session->FindStoredFunction(u"f"); }},
      {12475, [&] { session->GetStoredFunctionByName(u"f"); }},
      {12004, [&] { rtl::TStringList a, b; session->GetStoredFunctions(a, b, true); }},
      {12005, [&] { TADLWideStringList a, b; session->GetStoredFunctions(a, b, true); }},
      {12139, [&] { session->ExportStoredFunctionsToSQL(sql); }},
      {12565, [&] { session->CreateView(u"V", u"SELECT 1", nullptr, false, u""); }},
      {12566, [&] { session->DropView(u"V", false); }},
  };
  for (const auto& [code, call] : calls) {
    EXPECT_EQ(CodeOf(call), code);
    EXPECT_FALSE(session->Connected());
  }
}

TEST_F(LocalSessionTest, CatalogueCallsOfAConnectedSession) {
  auto session = DiskSession(Name);
  session->SetConnected(true);
  TADLWideStringList names;
  session->GetTablesList(names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_TRUE(session->GetTablesInfo(false).empty());
  EXPECT_FALSE(session->TableExists(u"T"));
  EXPECT_FALSE(session->AttachedOnly());
  EXPECT_GT(session->GetFormatVersion(), 0);
  EXPECT_FALSE(session->AttachedOnly());
  EXPECT_EQ(session->FindView(u"V"), nullptr);
  session->FlushFileBuffers();
  session->RemoveAllLocks();
  session->ClearCache();
  // Without an SQL processor a view's query reads no table.
  EXPECT_EQ(CodeOf([&] { session->CreateView(u"V", u"SELECT * FROM T", nullptr, false, u""); }), 12570);
  // A database without stored-function catalogue says so.
  EXPECT_EQ(CodeOf([&] { session->FindStoredFunction(u"f"); }), 12009);
  session->SetConnected(false);
}

// The session's lookups: the temporary flag wins over the memory flag, and a
// memory session asks the registry whether its database exists.
TEST_F(LocalSessionTest, TheTemporaryFlagWins) {
  auto session = TempSession();
  session->SetInMemory(true);
  EXPECT_TRUE(session->GetDatabaseExists());
  session->SetConnected(true);
  EXPECT_TRUE(session->DatabaseData()->Temporary());
  session->SetConnected(false);
}

}  // namespace
}  // namespace adl
