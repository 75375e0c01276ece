// Local session: connecting to a database file and to "TEMP" (also from
// several threads at once), sessions that share one database data, failed
// connects and probes that leave the registry as it was, a session attached
// by a question that must not give back another session's slot, the
// catalogue, view and cursor calls, and transactions over a shared table of
// the tests' storage kind and over a disk table.
#include "engine/storage/session/local_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/check/storage_check.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/data/transaction.h"
#include "engine/table/database/database_registry.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"
#include "support/test_storage.h"
#include "support/transaction_table.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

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

// Finding or making the database data and connecting to it are one step:
// sessions that connect to one file at once share one database data.
TEST_F(LocalSessionTest, SessionsConnectingAtOnceShareOneDatabaseData) {
  constexpr int Count = 6;
  std::vector<std::unique_ptr<TADLLocalSession>> sessions;
  for (int i = 0; i < Count; ++i) sessions.push_back(DiskSession(Name));
  {
    std::vector<std::jthread> threads;
    for (auto& session : sessions) threads.emplace_back([&session] { session->SetConnected(true); });
  }
  std::set<int32_t> ids;
  for (auto& session : sessions) {
    EXPECT_EQ(session->DatabaseData(), sessions[0]->DatabaseData());
    ids.insert(session->SessionID());
  }
  EXPECT_EQ(ids.size(), std::size_t{Count});
  EXPECT_EQ(sessions[0]->DatabaseData()->SessionsCount(), Count);
  {
    std::vector<std::jthread> threads;
    for (auto& session : sessions) threads.emplace_back([&session] { session->SetConnected(false); });
  }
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

// A memory database is made by CreateDatabase, takes transactions and stays
// after its last session.
TEST_F(LocalSessionTest, MemoryDatabasesStayAndTakeTransactions) {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetInMemory(true);
  session->SetDatabaseName("MEMDB");
  session->SetDatabaseFileName("MEMDB");
  EXPECT_FALSE(session->GetDatabaseExists());
  session->CreateDatabase();
  EXPECT_FALSE(session->Connected());
  EXPECT_TRUE(session->GetDatabaseExists());
  EXPECT_EQ(CodeOf([&] { session->CreateDatabase(); }), 20092);
  session->SetConnected(true);
  EXPECT_TRUE(session->DatabaseData()->InMemory());
  session->StartTransaction();
  session->Commit(false);
  session->SetConnected(false);
  TADLDatabaseData* memory = FindDatabaseData(true, false, "MEMDB", {});
  ASSERT_NE(memory, nullptr);
  DatabaseRegistry().Unregister(memory);
}

// The session's cursors and the catalogue calls over the tables made
// through them.
TEST_F(LocalSessionTest, TablesOfTempThroughTheSessionsCursors) {
  auto session = TempSession();
  session->SetConnected(true);
  for (bool openView : {false, true}) {
    std::unique_ptr<TADLCursor> cursor = session->CreateCursor(u"T", openView);
    ASSERT_NE(dynamic_cast<TADLLocalCursor*>(cursor.get()), nullptr);
    EXPECT_EQ(cursor->TableName(), u"T");
    EXPECT_EQ(cursor->Session(), session.get());
    EXPECT_FALSE(cursor->IsOpen());
  }

  std::unique_ptr<TADLCursor> cursor = session->CreateCursor(u"T", false);
  cursor->Flags().Temporary = true;
  TADLFieldDefs fields;
  test::AddField(fields, u"Id", aftInteger);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  const std::u16string name = cursor->TableName();
  EXPECT_TRUE(session->TableExists(name));
  TADLWideStringList names;
  session->GetTablesList(names);
  EXPECT_GE(names.IndexOf(name), 0);
  bool listed = false;
  for (const TADLTableInfo& info : session->GetTablesInfo(true)) listed = listed || info.TableName == name;
  EXPECT_TRUE(listed);
  // A temporary table goes with its last cursor.
  cursor->CloseTable();
  EXPECT_FALSE(session->TableExists(name));
  session->SetConnected(false);
}

// An SQL layer whose statements read the table "Base" and give no cursor.
class TNoCursorProcessor : public TADLSQLProcessor {
public:
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    if (tableNames != nullptr) tableNames->Add(u"Base");
    return nullptr;
  }
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override { return nullptr; }
};

class TNoCursorProcessorFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession&, TADLQuery*) const override {
    return std::make_unique<TNoCursorProcessor>();
  }
};

TEST_F(LocalSessionTest, ViewsAreStoredFoundOpenedAndDropped) {
  const TADLScopedService<TADLSQLProcessorFactory> factory(std::make_unique<TNoCursorProcessorFactory>());
  auto session = DiskSession(Name);
  session->SetConnected(true);
  session->CreateView(u"V", u"SELECT * FROM Base", nullptr, true, u"about V");
  std::unique_ptr<TADLViewDef> view = session->FindView(u"V");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->SelectStatement(), u"SELECT * FROM Base");
  EXPECT_TRUE(view->WithCheckOption());
  // The view's query runs: here it yields no cursor.
  EXPECT_EQ(CodeOf([&] { session->CreateCursor(u"V", true); }), 12574);
  EXPECT_NE(dynamic_cast<TADLLocalCursor*>(session->CreateCursor(u"V", false).get()), nullptr);
  session->DropView(u"V", false);
  EXPECT_EQ(session->FindView(u"V"), nullptr);
  session->SetConnected(false);
}

// Transactions over a shared table of a database the tests register under a
// name the session looks up.
class LocalSessionTransactionTest : public ::testing::Test, protected test::TTransactionTable {
protected:
  LocalSessionTransactionTest() : TTransactionTable("TXDB") { EXPECT_EQ(FSession->DatabaseData(), FDatabase); }
};

TEST_F(LocalSessionTransactionTest, CommitRollbackAndDisconnect) {
  FSession->StartTransaction();
  EXPECT_EQ(RaisedBy([&] { FSession->StartTransaction(); }).Message(),
            u"Transaction already started in database 'TXDB' - Native error: 10814");
  ASSERT_TRUE(Insert(1));
  EXPECT_EQ(Committed(), 0u);
  FSession->Commit(false);
  EXPECT_EQ(Committed(), 1u);

  FSession->StartTransaction();
  ASSERT_TRUE(Insert(2));
  FSession->Rollback();
  EXPECT_FALSE(FSession->InTransaction());
  EXPECT_EQ(Committed(), 1u);

  // A disconnect rolls back.
  FSession->StartTransaction();
  ASSERT_TRUE(Insert(3));
  FSession->SetConnected(false);
  EXPECT_FALSE(FSession->InTransaction());
  EXPECT_EQ(Committed(), 1u);
}

TEST_F(LocalSessionTransactionTest, AFailedCommitStaysInItsTransaction) {
  FSession->StartTransaction();
  ASSERT_TRUE(Insert(1));
  ASSERT_TRUE(FTable->TryToLockTableS(2, false));
  EXPECT_EQ(CodeOf([&] { FSession->Commit(false); }), 10826);
  FTable->TryToUnlockTableS(2);
  EXPECT_TRUE(FSession->InTransaction());
  EXPECT_TRUE(FSession->Transaction()->IsFinished());
  EXPECT_EQ(CodeOf([&] { FSession->StartTransaction(); }), 10814);
  FSession->Rollback();
  EXPECT_FALSE(FSession->InTransaction());
  EXPECT_EQ(Committed(), 0u);
  // The session goes on with a new transaction.
  FSession->StartTransaction();
  ASSERT_TRUE(Insert(2));
  FSession->Commit(false);
  EXPECT_EQ(Committed(), 1u);
}

// Transactions of two sessions over a table of a database file, written
// through the sessions' cursors.
class LocalSessionDiskTableTest : public LocalSessionTest {
protected:
  struct TOpenCursor {
    std::unique_ptr<TADLCursor> Cursor;
    uint8_t* Record = nullptr;
  };

  void SetUp() override {
    LocalSessionTest::SetUp();
    for (auto* session : {&FWriter, &FReader}) {
      *session = DiskSession(Name);
      (*session)->SetConnected(true);
    }
    std::unique_ptr<TADLCursor> creating = FWriter->CreateCursor(u"T", false);
    TADLFieldDefs fields;
    test::AddField(fields, u"Id", aftInteger);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    creating->CreateTable(&fields, &indexes, &constraints);
    creating->CloseTable();
    FWriting = Open(*FWriter);
    FReading = Open(*FReader);
  }
  void TearDown() override {
    for (TOpenCursor* open : {&FWriting, &FReading}) {
      if (!open->Cursor) continue;
      open->Cursor->CloseTable();
      open->Cursor->FreeRecordBuffer(open->Record);
      open->Cursor.reset();
    }
    FWriter.reset();
    FReader.reset();
    LocalSessionTest::TearDown();
  }
  static TOpenCursor Open(TADLLocalSession& session) {
    TOpenCursor open{session.CreateCursor(u"T", false)};
    open.Cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    open.Record = open.Cursor->AllocateRecordBuffer();
    open.Cursor->SetCurrentRecordBuffer(open.Record);
    return open;
  }
  void Insert(int32_t id) {
    TADLCursor& cursor = *FWriting.Cursor;
    cursor.InternalInitRecord(FWriting.Record, true);
    cursor.SetFieldData(0, &id, FWriting.Record);
    cursor.InternalInsert();
    cursor.InternalPost(true);
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  }
  int64_t SeenByReader() { return FReading.Cursor->RecordCount(); }
  // Closes both sessions and runs the consistency check on the file.
  void ExpectCleanFile() {
    for (TOpenCursor* open : {&FWriting, &FReading}) {
      open->Cursor->CloseTable();
      open->Cursor->FreeRecordBuffer(open->Record);
      open->Cursor.reset();
    }
    FWriter.reset();
    FReader.reset();
    auto checking = DiskSession(Name, true);
    checking->SetConnected(true);
    EXPECT_EQ(CheckIntegrity(*dynamic_cast<TADLDiskDatabaseData*>(checking->DatabaseData()), *checking),
              std::vector<std::u16string>{});
    checking->SetConnected(false);
  }
  // The keys as the cursor of open reads them, in the table's order.
  static std::vector<int32_t> Keys(TOpenCursor& open) {
    std::vector<int32_t> keys;
    open.Cursor->InternalFirst();
    while (open.Cursor->GetRecordBuffer(grmNext) == grrOK) {
      int32_t key = 0;
      open.Cursor->GetFieldData(0, &key, open.Record);
      keys.push_back(key);
    }
    return keys;
  }

  std::unique_ptr<TADLLocalSession> FWriter;
  std::unique_ptr<TADLLocalSession> FReader;
  TOpenCursor FWriting;
  TOpenCursor FReading;
};

TEST_F(LocalSessionDiskTableTest, CommitRollbackAndDisconnect) {
  EXPECT_TRUE(FReader->TableExists(u"T"));
  TADLWideStringList names;
  FReader->GetTablesList(names);
  EXPECT_EQ(names.IndexOf(u"T"), 0);
  EXPECT_NE(FReader->GetTableState(u"T").TableState, 0u);

  FWriter->StartTransaction();
  Insert(1);
  EXPECT_EQ(SeenByReader(), 0);
  FWriter->Commit(true);
  EXPECT_EQ(SeenByReader(), 1);

  FWriter->StartTransaction();
  Insert(2);
  FWriter->Rollback();
  EXPECT_EQ(SeenByReader(), 1);

  FWriter->StartTransaction();
  Insert(3);
  FWriting.Cursor->CloseTable();
  FWriter->SetConnected(false);
  EXPECT_FALSE(FWriter->InTransaction());
  EXPECT_EQ(SeenByReader(), 1);
}

// Inside a transaction the writer's page map reaches its pages only when
// something reads them: a read by the other session between the writer's
// inserts, the close of the table's last cursor, the commit. Each of them
// must find the writer's whole state, and a rollback drops what was left
// unwritten.
TEST_F(LocalSessionDiskTableTest, TheWritersStateSurvivesReadsAndACloseBetweenItsInserts) {
  const auto sorted = [](std::vector<int32_t> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  std::vector<int32_t> ids;
  const auto insertRound = [&](int32_t round) {
    // Enough rows for new pages, and new items of the page map, in each round.
    for (int32_t i = 0; i < 600; ++i) {
      Insert(round * 1000 + i);
      ids.push_back(round * 1000 + i);
    }
  };
  FWriter->StartTransaction();
  for (int32_t round = 0; round < 2; ++round) {
    insertRound(round);
    EXPECT_EQ(SeenByReader(), 0);
    EXPECT_EQ(sorted(Keys(FWriting)), ids);
  }
  // Both cursors go, so the table closes while the transaction runs on.
  for (TOpenCursor* open : {&FWriting, &FReading}) {
    open->Cursor->CloseTable();
    open->Cursor->FreeRecordBuffer(open->Record);
  }
  FWriting = Open(*FWriter);
  FReading = Open(*FReader);
  insertRound(2);
  EXPECT_EQ(sorted(Keys(FWriting)), ids);
  FWriter->Commit(true);
  EXPECT_EQ(sorted(Keys(FReading)), ids);

  FWriter->StartTransaction();
  insertRound(3);
  FWriter->Rollback();
  EXPECT_EQ(sorted(Keys(FWriting)), sorted(std::vector<int32_t>(ids.begin(), ids.end() - 600)));
  ExpectCleanFile();
}

// A commit whose file write fails part-way (the n-th write refused, or
// stopped after half of its bytes) raises and stays in its transaction; the
// rollback leaves the table as it was for both sessions, the file
// consistent, and the next transaction commits.
TEST_F(LocalSessionDiskTableTest, AFailedCommitLeavesTheTableAsItWas) {
  for (int32_t id = 1; id <= 3; ++id) Insert(id);
  const std::vector<int32_t> before = {1, 2, 3};
  const TADLFileFaults cases[] = {{.FailWrite = 1}, {.FailWrite = 2},  {.FailWrite = 5},
                                  {.FailWrite = 4}, {.ShortWrite = 1}, {.ShortWrite = 3}};
  int32_t failed = 0;
  for (const TADLFileFaults& fault : cases) {
    SCOPED_TRACE(testing::Message() << "write " << fault.FailWrite << ", short " << fault.ShortWrite);
    FWriter->StartTransaction();
    for (int32_t id = 100; id < 140; ++id) Insert(id);
    TADLFileFaults faults = fault;
    DatabaseFileFaults = &faults;
    const int32_t code = CodeOf([&] { FWriter->Commit(true); });
    DatabaseFileFaults = nullptr;
    if (code == 0) {
      ADD_FAILURE() << "the commit wrote " << faults.Writes << " times and flushed " << faults.Flushes;
      continue;
    }
    ++failed;
    EXPECT_TRUE(FWriter->InTransaction());
    FWriter->Rollback();
    EXPECT_EQ(Keys(FReading), before);
    EXPECT_EQ(Keys(FWriting), before);
  }
  EXPECT_EQ(failed, static_cast<int32_t>(std::size(cases)));
  // A change outside a transaction applies its pages the same way.
  TADLFileFaults faults{.FailWrite = 3};
  DatabaseFileFaults = &faults;
  const int32_t id = 200;
  FWriting.Cursor->InternalInitRecord(FWriting.Record, true);
  FWriting.Cursor->SetFieldData(0, &id, FWriting.Record);
  FWriting.Cursor->InternalInsert();
  FWriting.Cursor->InternalPost(true);
  DatabaseFileFaults = nullptr;
  EXPECT_NE(FWriting.Cursor->ErrorCode(), 0);
  EXPECT_EQ(Keys(FReading), before);
  FWriter->StartTransaction();
  Insert(4);
  FWriter->Commit(true);
  EXPECT_EQ(Keys(FReading), (std::vector<int32_t>{1, 2, 3, 4}));
  ExpectCleanFile();
}

// A flush that fails after the commit's pages were written is reported,
// saying so; the transaction is over and its rows stay.
TEST_F(LocalSessionDiskTableTest, AFailedFlushAfterTheCommitIsReported) {
  FWriter->StartTransaction();
  Insert(1);
  TADLFileFaults faults{.FailFlush = 1};
  DatabaseFileFaults = &faults;
  const EADLException failure = RaisedBy([&] { FWriter->Commit(true); });
  DatabaseFileFaults = nullptr;
  EXPECT_EQ(failure.NativeError(), 30379);
  const std::u16string message(failure.Message());
  EXPECT_NE(message.find(u"its pages were written"), std::u16string::npos) << rtl::WideToUtf8(message);
  EXPECT_FALSE(FWriter->InTransaction());
  EXPECT_EQ(Keys(FReading), std::vector<int32_t>{1});
  FWriter->StartTransaction();
  Insert(2);
  FWriter->Commit(true);
  EXPECT_EQ(Keys(FReading), (std::vector<int32_t>{1, 2}));
  ExpectCleanFile();
}

// Every write of a small commit refused in turn, the table's final state
// record included: each failed commit leaves the table as it was once
// rolled back; the first commit that gets all its writes through is the one
// that shows its rows. A refused write after that record, giving unused
// page numbers back, does not fail the commit: the numbers go back later,
// and the file checks clean once the sessions close.
TEST_F(LocalSessionDiskTableTest, EachWriteOfACommitMayFail) {
  for (int32_t id = 1; id <= 3; ++id) Insert(id);
  const std::vector<int32_t> before = {1, 2, 3};
  int32_t failWrite = 1;
  for (;; ++failWrite) {
    SCOPED_TRACE(testing::Message() << "write " << failWrite);
    FWriter->StartTransaction();
    for (int32_t id = 100; id < 103; ++id) Insert(id);
    TADLFileFaults faults{.FailWrite = failWrite};
    DatabaseFileFaults = &faults;
    bool refused = false;
    try {
      FWriter->Commit(false);
    } catch (const EADLException&) {
      refused = true;
    }
    DatabaseFileFaults = nullptr;
    if (!refused) break;
    ASSERT_TRUE(FWriter->InTransaction());
    FWriter->Rollback();
    ASSERT_EQ(FReader->GetTableState(u"T").TableFailureFlags, 0);
    ASSERT_EQ(Keys(FReading), before);
    ASSERT_EQ(Keys(FWriting), before);
  }
  EXPECT_GT(failWrite, 2);
  EXPECT_EQ(Keys(FReading), (std::vector<int32_t>{1, 2, 3, 100, 101, 102}));
  EXPECT_EQ(Keys(FWriting), (std::vector<int32_t>{1, 2, 3, 100, 101, 102}));
  ExpectCleanFile();
}

// A transaction that adds many pages takes their numbers from the file in
// batches; what it took and did not use goes back when it ends: after a
// rollback and after a failed commit the file has the pages it had before,
// and after a commit no page is in use without an owner.
TEST_F(LocalSessionDiskTableTest, PagesTakenAheadGoBackWhenATransactionEnds) {
  TADLDiskPageManager& file = *dynamic_cast<TADLDiskDatabaseData*>(FWriter->DatabaseData())->DiskPageManager();
  const int32_t total = file.GetTotalPageCount();
  const int32_t free = file.GetFreePageCount();
  // The sessions search no page for room: each row takes a page of its own.
  constexpr int32_t Rows = 300;
  const auto insertRows = [&] {
    FWriter->StartTransaction();
    for (int32_t id = 0; id < Rows; ++id) Insert(id);
  };
  insertRows();
  FWriter->Rollback();
  EXPECT_EQ(file.GetTotalPageCount(), total);
  EXPECT_EQ(file.GetFreePageCount(), free);

  insertRows();
  TADLFileFaults faults{.FailWrite = 3};
  DatabaseFileFaults = &faults;
  EXPECT_NE(CodeOf([&] { FWriter->Commit(true); }), 0);
  DatabaseFileFaults = nullptr;
  FWriter->Rollback();
  EXPECT_EQ(file.GetTotalPageCount(), total);
  EXPECT_EQ(file.GetFreePageCount(), free);

  insertRows();
  FWriter->Commit(true);
  EXPECT_EQ(SeenByReader(), Rows);
  ExpectCleanFile();
}

}  // namespace
}  // namespace adl
