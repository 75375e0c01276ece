// The storage's start: the temporary database "TEMP" is registered, found
// by a temporary lookup and by its name in any case, and gives its sessions
// id 0.
#include "engine/storage/system/storage_init.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace adl
