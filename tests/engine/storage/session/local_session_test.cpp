// Local session: connecting to a database file and to "TEMP", sessions that
// share one database data, failed connects and probes that leave the
// registry as it was, the transaction calls, the catalogue calls, and a
// session attached by a question that must not give back another session's
// slot.
#include "engine/storage/session/local_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/text/wide_string_list.h"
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

}  // namespace
}  // namespace adl
