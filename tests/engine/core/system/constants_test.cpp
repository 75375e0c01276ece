/*
 * Checks global engine settings and small lookup helpers for operation names, Windows versions and
 * month lengths. The settings are process-wide variables, so these tests depend on an engine start
 * made before they run and must leave behind the values they found.
 */
#include "engine/core/system/constants.h"

#include <gtest/gtest.h>

#include "engine/core/system/core_init.h"
#include "engine/core/value/calendar.h"

namespace {

using namespace adl;

TEST(EngineConstants, StartSettingsAreFilledInByInitEngineCore) {
  EXPECT_EQ(DatabaseFileSignature, (std::array<uint8_t, 4>{'A', 'D', 'L', '5'}));
  EXPECT_EQ(MaxSessionCount, 405);
  EXPECT_EQ(InternalFileCompressionThreshold, 1433);
  EXPECT_TRUE(IsWindowsNT);
  EXPECT_GT(MaxMemoryPageCount, 0);
}

TEST(EngineConstants, EncryptionInUseSurvivesAnotherEngineStart) {
  // Set before a nested start and stop, so a start that reset the flag would show up here. The
  // flag is global, hence the reset at the end.
  EncryptionInUse = true;
  InitEngineCore();
  DoneEngineCore();
  EXPECT_TRUE(EncryptionInUse);
  EncryptionInUse = false;
}

TEST(EngineConstants, LastTableOperationNames) {
  EXPECT_EQ(GetLastTableOperationName(ltoCreateTable), u"CREATE TABLE");
  EXPECT_EQ(GetLastTableOperationName(ltoRenameReferencedTableName), u"RENAME REFERENCED TABLE");
  EXPECT_EQ(GetLastTableOperationName(ltoCreateView), u"CREATE VIEW");
  EXPECT_EQ(GetLastTableOperationName(16), u"UNKNOWN OPERATION");
  // The length of the longest name checked here, RENAME REFERENCED TABLE: 6 + 1 + 10 + 1 + 5.
  EXPECT_EQ(MaxOperationNameLength, 23);
}

TEST(EngineConstants, NTFamilyVersions) {
  struct Case {
    uint32_t Major, Minor;
    bool NT, Expected;
  };
  // The flag decides for 4.0, which occurs with both answers, but it is not enough alone: 5.3 is
  // refused although it is set.
  const Case cases[] = {
      {3, 51, true, true},  {4, 0, true, true},   {4, 0, false, false}, {4, 10, false, false},
      {4, 90, false, false}, {5, 0, true, true},  {5, 2, true, true},   {5, 3, true, false},
      {6, 3, true, true},   {10, 0, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsNTFamilyVersion(c.Major, c.Minor, c.NT), c.Expected) << c.Major << "." << c.Minor;
}

TEST(EngineDates, MonthDays) {
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
  EXPECT_EQ(GetMonthDays(2, 1900), 28);
  EXPECT_EQ(GetMonthDays(2, 2000), 29);
  EXPECT_EQ(GetMonthDays(2, 2024), 29);
  EXPECT_EQ(GetMonthDays(2, 2023), 28);
  EXPECT_EQ(GetMonthDays(4, 2023), 30);
  EXPECT_EQ(GetMonthDays(12, 2023), 31);
  // A month past 12 raises no error and gets 31.
  EXPECT_EQ(GetMonthDays(13, 2000), 31);
}

}  // namespace
