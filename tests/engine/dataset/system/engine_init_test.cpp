// The engine's start and stop: counted, the upper layers' registration run
// once per start, no thread or database left by a stop, and components that
// outlive a stop (ownerless ones) closed by it and refused afterwards.
#include "engine/dataset/system/engine_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/dataset/database/database.h"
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

}  // namespace
}  // namespace adl
