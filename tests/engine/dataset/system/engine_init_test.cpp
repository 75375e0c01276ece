// The engine's start and stop: counted, the upper layers' registration run
// once per start, no thread or database left by a stop, and components that
// outlive a stop (ownerless ones) closed by it and refused afterwards.
#include "engine/dataset/system/engine_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_registry.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/table/database/database_registry.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;

int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Stops the engine the test environment started, and starts it again when
// the test ends.
class EngineRestartTest : public ::testing::Test {
protected:
  void SetUp() override { EngineDone(); }
  void TearDown() override {
    while (EngineStarted()) EngineDone();
    EngineInit();
  }
};

TEST_F(EngineRestartTest, StartIsCountedAndRunsTheUpperRegistrationOncePerStart) {
  ASSERT_FALSE(EngineStarted());
  EXPECT_EQ(Sessions(), nullptr);
  int registrations = 0;
  auto registerUpper = [&] { ++registrations; };
  EngineInit(registerUpper);
  EngineInit(registerUpper);
  EXPECT_EQ(registrations, 1);
  ASSERT_NE(DefaultSession(), nullptr);
  EXPECT_EQ(DefaultSession()->SessionName(), "Default");
  EXPECT_EQ(DatabaseRegistry().Count(), 2);  // "MEMORY" and "TEMP"
  EngineDone();
  EXPECT_TRUE(EngineStarted());
  EngineDone();
  EXPECT_FALSE(EngineStarted());
  EXPECT_EQ(Sessions(), nullptr);
  EngineInit(registerUpper);
  EXPECT_EQ(registrations, 2);
}

TEST_F(EngineRestartTest, TwoStartsAndStopsLeaveNoThreadOrDatabase) {
  TempDir dir;
  const int threads = ThreadCount();
  for (int round = 0; round < 2; ++round) {
    EngineInit();
    TADLDatabase database(nullptr);
    database.SetDatabaseFileName(dir.File("round.adb"));
    if (round == 0) database.CreateDatabase();
    database.Open();  // a disk database starts the page cache's thread
    EXPECT_TRUE(database.TableExists(u"NONE") == false);
    EngineDone();
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(DatabaseRegistry().Count(), 0);
    EXPECT_EQ(ThreadCount(), threads);
  }
}

TEST_F(EngineRestartTest, ComponentsOutsideAStartRaise20007) {
  EXPECT_EQ(CodeOf([] { TADLSession session(nullptr); }), 20007);
  TADLDatabase database(nullptr);
  EXPECT_EQ(database.Session(), nullptr);
  EXPECT_EQ(CodeOf([&] { database.Open(); }), 20007);
}

TEST_F(EngineRestartTest, StopClosesOwnerlessComponentsBeforeFreeingTheirDatabases) {
  EngineInit();
  auto database = std::make_unique<TADLDatabase>(nullptr);
  database->SetDatabaseName("MEMORY");
  database->SetInMemory(true);
  database->Open();
  auto* session = new TADLSession(nullptr);
  session->SetSessionName("Second");
  TADLDatabase* second = session->OpenDatabase("MEMORY", true, false);
  ASSERT_NE(second, nullptr);
  EngineDone();
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(database->Session(), nullptr);
  // A restart gives the surviving component its default session again.
  EngineInit();
  database->Open();
  EXPECT_EQ(database->Session(), DefaultSession());
  database.reset();
}

// A dataset over a database: registered while it lives, and leaving its
// database's list when told to disconnect.
class TFakeDataSet : public TADLRegisteredDataSet {
public:
  TFakeDataSet(TADLDatabase& database, std::vector<int>& log, int id) : FDatabase(&database), FLog(log), FId(id) {
    DataSetRegistry().Register(this);
    database.AddDataSet(this);
  }
  ~TFakeDataSet() override { DataSetRegistry().Unregister(this); }
  void Disconnect() override {
    FLog.push_back(FId);
    if (FDatabase != nullptr) FDatabase->RemoveDataset(this);
    FDatabase = nullptr;
  }
  const std::string& SessionName() const override { return FSessionName; }
  void SetSessionName(std::string_view value) override { FSessionName = value; }
  void SetCaseInsensitive(bool) override {}

private:
  TADLDatabase* FDatabase;
  std::vector<int>& FLog;
  int FId;
  std::string FSessionName;
};

TEST_F(EngineRestartTest, StopDisconnectsEveryDataSetLastFirstBeforeTheDatabases) {
  EngineInit();
  TADLDatabase database(nullptr);
  database.SetDatabaseName("MEMORY");
  database.SetInMemory(true);
  database.Open();
  std::vector<int> log;
  TFakeDataSet first(database, log, 1);
  TFakeDataSet second(database, log, 2);
  EXPECT_EQ(DataSetRegistry().Count(), 2);
  EngineDone();
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  EXPECT_EQ(database.DataSetCount(), 0);
  EXPECT_FALSE(database.Connected());
}

}  // namespace
}  // namespace adl
