// The storage's start: the memory database "MEMORY" and the temporary
// database "TEMP" are registered, each found by a lookup of its kind and by
// its name in any case; a disk lookup without a name finds "MEMORY".
#include "engine/storage/system/storage_init.h"

#include <gtest/gtest.h>

#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/database/database_registry.h"
#include "support/test_storage.h"

namespace adl {
namespace {

TEST(StorageInitTest, TheTemporaryDatabaseIsRegistered) {
  TADLDatabaseData* temp = FindDatabaseData(false, true, "TEMP", u"");
  ASSERT_NE(temp, nullptr);
  EXPECT_STREQ(temp->ClassName(), "TADLTemporaryDatabaseData");
  EXPECT_TRUE(temp->Temporary());
  EXPECT_FALSE(temp->InMemory());
  EXPECT_EQ(FindDatabaseData(false, false, "temp", u""), temp);
  EXPECT_EQ(FindDatabaseData(true, false, "TEMP", u""), nullptr);

  test::TTestSession session(7);
  temp->ConnectSession(session);
  EXPECT_EQ(session.SessionID(), 0);
  temp->DisconnectSession(session);
}

TEST(StorageInitTest, TheMemoryDatabaseIsRegistered) {
  TADLDatabaseData* memory = FindDatabaseData(true, false, "MEMORY", u"");
  ASSERT_NE(memory, nullptr);
  EXPECT_STREQ(memory->ClassName(), "TADLMemoryDatabaseData");
  EXPECT_TRUE(memory->InMemory());
  EXPECT_FALSE(memory->Temporary());
  EXPECT_EQ(FindDatabaseData(true, false, "memory", u""), memory);
  // A disk lookup without a name finds it, ahead of "TEMP".
  EXPECT_EQ(FindDatabaseData(false, false, "", u""), memory);
  EXPECT_EQ(FindDatabaseData(false, true, "MEMORY", u""), nullptr);
}

}  // namespace
}  // namespace adl
