// The program's German settings reach the engine: a date value given and
// read as text in the German form, and a filter comparing a date column with
// German date text.
#include "engine/dataset/system/format_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/session/session.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/system/engine_version.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl {
namespace {

// The settings are set by a free function and belong to no object, so they outlast a test.
// TearDown puts the English ones back for the tests that follow.
class EngineFormatSettingsTest : public ::testing::Test {
protected:
  void SetUp() override { SetEngineFormatSettings(rtl::FormatSettings::German()); }
  void TearDown() override { SetEngineFormatSettings(rtl::FormatSettings::English()); }
};

TEST_F(EngineFormatSettingsTest, GermanDatesAreTakenGivenAndFiltered) {
  TADLDatabase database(nullptr);
  database.SetDatabaseName("MEMORY");
  database.SetInMemory(true);
  database.Open();
  // The test works on a cursor of the engine below the dataset layer, so it makes the table, the
  // record buffer and each step of an insert itself.
  std::unique_ptr<TADLCursor> cursor = database.Handle()->CreateCursor(u"GERMAN_DATES", false);
  TADLFieldDefs fields;
  test::AddField(fields, u"D", aftDate);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  // The buffer comes from the cursor and goes back to it through FreeRecordBuffer at the end.
  uint8_t* record = cursor->AllocateRecordBuffer();
  cursor->SetCurrentRecordBuffer(record);
  for (const char* date : {"08.05.2019", "09.05.2019"}) {
    cursor->InternalInitRecord(record, true);
    TADLVariant value;
    // The value is text although the column is a date, so SetFieldValue has to convert it by the
    // current settings: day first, making this 8 May 2019.
    value.SetAsString(date);
    cursor->SetFieldValue(value, 0, false, record);
    cursor->InternalInsert();
    cursor->InternalPost(true);
    ASSERT_EQ(cursor->ErrorCode(), 0) << rtl::WideToUtf8(cursor->ErrorMessage());
  }
  // Matches one of the two records, and RecordCount then counts just that one.
  cursor->ActivateFilters(u"D = '08.05.2019'", false, false);
  EXPECT_EQ(cursor->RecordCount(), 1);
  // Leaves the cursor before the first record, so it takes a grmNext to fetch the single match.
  cursor->InternalFirst();
  ASSERT_EQ(cursor->GetRecordBuffer(grmNext), grrOK);
  TADLVariant read;
  cursor->GetFieldValue(read, 0, false, true);
  EXPECT_EQ(read.AsString(), "08.05.2019");
  cursor->CloseTable();
  cursor->FreeRecordBuffer(record);
  cursor->DeleteTable(false);
}

TEST_F(EngineFormatSettingsTest, TheVersionTextKeepsItsPointUnderGermanSettings) {
  // German settings write decimals with a comma, which must not reach this text. The trailing
  // blank is part of it.
  EXPECT_EQ(EngineVersionText(), u"16.00 ");
}

}  // namespace
}  // namespace adl
