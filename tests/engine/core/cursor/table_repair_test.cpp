// Repairing a table by copying its readable records: the damaged table is
// deleted only when every record arrived.
#include "engine/core/cursor/table_repair.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fake_cursor.h"
#include "support/raised_error.h"

namespace {

using namespace adl;
using adl::test::CodeOf;
using adl::test::TFakeCursor;
using adl::test::TFakeSession;
using adl::test::TFakeTable;

// Stored field numbers of table T, in the order in which SetUp adds the fields.
enum { IdField, NameField, MemoField };

// T: an autoinc Id, a Name and a Memo; a foreign key and a NOT NULL.
class TableRepairTest : public ::testing::Test {
protected:
  // Stores five records with Ids 10 to 50 and leaves FCursor closed: RepairTable opens the table
  // itself and needs only the name and the exclusive flag.
  void SetUp() override {
    auto table = std::make_unique<TFakeTable>();
    TADLFieldDef* id = table->Fields.AddCreated();
    id->SetName(u"Id");
    id->SetFieldDefDataType(aftAutoIncInteger, 0);
    TADLFieldDef* name = table->Fields.AddCreated();
    name->SetName(u"Name");
    name->SetFieldDefDataType(aftString, 10);
    TADLFieldDef* memo = table->Fields.AddCreated();
    memo->SetName(u"Memo");
    memo->SetFieldDefDataType(aftMemo, 0);
    table->Constraints.AddNotNull()->SetName(u"NN");
    table->Constraints.AddFK()->SetName(u"FK");
    FSession.Tables[u"T"] = std::move(table);
    // Has to come after the table was handed to the session, since AddRecord opens it there by
    // name.
    for (int32_t id = 1; id <= 5; ++id) AddRecord(id * 10, "memo " + std::to_string(id));
    FCursor.SetTableName(u"T");
    FCursor.Flags().Exclusive = true;
  }
  void TearDown() override { FCursor.CheckInvariants(); }

  void AddRecord(int32_t id, const std::string& memo) {
    // A cursor of its own does the writing, so FCursor is still unused when the test calls
    // RepairTable.
    TFakeCursor writer(&FSession);
    writer.SetTableName(u"T");
    writer.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    uint8_t* buffer = writer.AllocateRecordBuffer();
    writer.SetCurrentRecordBuffer(buffer);
    writer.InternalInitRecord(buffer, true);
    TADLVariant value;
    value.SetAsInteger(id);
    writer.SetFieldValue(value, IdField, true, nullptr);
    // BLOB fields cannot go through SetFieldValue, so the null bit is cleared by hand and the
    // bytes are left in FPendingBlobs, where InternalPost picks them up.
    writer.RecordView(buffer).SetFieldNull(MemoField, false);
    writer.FPendingBlobs[MemoField] = memo;
    writer.InternalPost(true);
    writer.FreeRecordBuffer(buffer);
  }

  // The Id values and memos of a table, in record order.
  std::string Contents(TADLBaseSession& session, const std::u16string& tableName) {
    const TFakeTable& table = static_cast<TFakeSession&>(session).Table(tableName);
    std::string contents;
    for (const test::TFakeRecord& record : table.Records) {
      int32_t id = 0;
      // Id follows the single bitmap byte of the three fields. It is copied out with memcpy
      // because offset 1 is not aligned for a 32-bit read.
      std::memcpy(&id, record.Bytes.data() + 1, 4);
      // The at call throws if a record has no entry for Memo, so this helper suits only tables
      // whose records all have one.
      contents += std::to_string(id) + ":" + record.Blobs.at(MemoField) + ";";
    }
    return contents;
  }

  // The one table whose name starts with prefix; empty when none.
  std::u16string TableStartingWith(TFakeSession& session, std::u16string_view prefix) {
    // The name of a kept table goes on after its prefix in a way the tests do not know, so they
    // look for the prefix and take the first match.
    for (const auto& [name, table] : session.Tables)
      if (name.starts_with(prefix)) return name;
    return {};
  }

  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  std::string FLog;
};

const char* const AllRecords = "10:memo 1;20:memo 2;30:memo 3;40:memo 4;50:memo 5;";

TEST_F(TableRepairTest, ACompleteCopyReplacesTheTable) {
  TADLConstraintDefs foreignKeys;
  EXPECT_TRUE(FCursor.RepairTable(FLog, nullptr, &foreignKeys));
  EXPECT_EQ(FLog, "");
  // Only the copy is left, under the old name; the original was deleted because nothing was lost.
  ASSERT_EQ(FSession.Tables.size(), 1u);
  EXPECT_EQ(Contents(FSession, u"T"), AllRecords);
  // The last autoinc value is carried over, so the next insert does not hand out an Id that is
  // already in use.
  EXPECT_EQ(FSession.Table(u"T").LastAutoinc.at(IdField), 50);
  // The copy has no foreign keys; they are handed back.
  ASSERT_EQ(FSession.Table(u"T").Constraints.Count(), 1);
  ASSERT_EQ(foreignKeys.Count(), 1);
  EXPECT_EQ(foreignKeys.GetDef(0)->Name(), u"FK");
  EXPECT_FALSE(FCursor.Flags().Repair);
  EXPECT_FALSE(FCursor.IsOpen());
}

TEST_F(TableRepairTest, AnUnreadableRecordKeepsTheOriginal) {
  // The third record, with Id 30 on page 3. It is the only one missing from the copy.
  FSession.Table(u"T").Records[2].Damaged = true;
  EXPECT_FALSE(FCursor.RepairTable(FLog, nullptr, nullptr));
  // Forward to the damage, then backward from the end to it.
  EXPECT_EQ(Contents(FSession, u"T"), "10:memo 1;20:memo 2;50:memo 5;40:memo 4;");
  // The last record inserted was 40, because the backward pass delivers 50 first. The counter must
  // still be 50, or that Id would be given out twice.
  EXPECT_EQ(FSession.Table(u"T").LastAutoinc.at(IdField), 50);
  const std::u16string kept = TableStartingWith(FSession, u"T_DAMAGED_");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(FSession.Table(kept).Records.size(), 5u);  // nothing of the original is lost
  EXPECT_EQ(FSession.Tables.size(), 2u);
  // The log is compared letter by letter, so the spelling here has to match the one the engine
  // writes.
  EXPECT_NE(FLog.find("Error during table repairing. Cannot get records from first, table: T\r\n"
                      "Error during table repairing. Cannot get record, PageNo = 3, PageItemNo = 0, talbeName = "
                      " - Native error: 11167\r\n"),
            std::string::npos)
      << FLog;
  EXPECT_NE(FLog.find("the original table is kept as: " + rtl::WideToAnsi(kept) + "\r\n"), std::string::npos);
}

TEST_F(TableRepairTest, BackwardPassesStopAtTheDamageOrFailThemselves) {
  // With the very first record damaged the forward pass yields nothing, and the whole copy comes
  // from the backward pass, in reverse order.
  FSession.Table(u"T").Records[0].Damaged = true;
  EXPECT_FALSE(FCursor.RepairTable(FLog, nullptr, nullptr));
  EXPECT_EQ(Contents(FSession, u"T"), "50:memo 5;40:memo 4;30:memo 3;20:memo 2;");

  TFakeCursor again(&FSession);
  again.SetTableName(TableStartingWith(FSession, u"T_DAMAGED_"));
  again.Flags().Exclusive = true;
  // Copied because the cursor's own name changes when the repair fails to copy everything.
  const std::u16string name = again.TableName();
  FSession.Table(name).Records[0].Damaged = false;
  // Pages 2 and 4 are damaged now. The forward pass gets 10, the backward pass gets 50, and record
  // 30 between them is reached by neither, although it is readable.
  FSession.Table(name).Records[1].Damaged = true;
  FSession.Table(name).Records[3].Damaged = true;
  std::string log;
  EXPECT_FALSE(again.RepairTable(log, nullptr, nullptr));
  EXPECT_EQ(Contents(FSession, name), "10:memo 1;50:memo 5;");
  EXPECT_NE(again.TableName(), name);  // where the damaged table is kept
  EXPECT_NE(log.find("Cannot get records from last, table: "), std::string::npos) << log;
  EXPECT_NE(log.find("PageNo = 4, PageItemNo = 0, talbeName =  - Native error: 11168"), std::string::npos) << log;
}

TEST_F(TableRepairTest, LostBLOBsAndRefusedRecordsMakeTheCopyPartial) {
  // The record itself can be read and only its Memo cannot. That alone is enough for a result of
  // false and for keeping the original.
  FSession.Table(u"T").Records[1].BlobUnreadable = true;
  EXPECT_FALSE(FCursor.RepairTable(FLog, nullptr, nullptr));
  EXPECT_NE(FLog.find("Error during table repairing. Cannot read BLOB values, field: Memo.T\r\n"
                      "damaged BLOB - Native error: 00001\r\n"),
            std::string::npos)
      << FLog;
  EXPECT_FALSE(TableStartingWith(FSession, u"T_DAMAGED_").empty());
  EXPECT_EQ(FSession.Table(u"T").Records.size(), 5u);  // the record came, without its BLOB

  // Works on the copy that the first repair left under the name T, again with five records.
  TFakeCursor refused(&FSession);
  refused.SetTableName(u"T");
  refused.Flags().Exclusive = true;
  FSession.RefuseInsertsInNewTables = true;
  std::string log;
  EXPECT_FALSE(refused.RepairTable(log, nullptr, nullptr));
  EXPECT_TRUE(FSession.Table(u"T").Records.empty());
  // After an incomplete repair the cursor carries the name of the kept table, so the five records
  // are found through it.
  EXPECT_EQ(FSession.Table(refused.TableName()).Records.size(), 5u);
  // Comparing with 0 means that the log must begin with this message, not merely contain it.
  EXPECT_EQ(log.find("Error during table repairing. Not every record could be copied"), 0u) << log;
}

TEST_F(TableRepairTest, IntoAnotherDatabaseTheOriginalStays) {
  FSession.Table(u"T").Records[3].Damaged = true;
  TFakeSession other;
  EXPECT_FALSE(FCursor.RepairTable(FLog, &other, nullptr));
  // Record 40 is damaged, so the forward pass ends after 30 and the backward pass adds only 50.
  EXPECT_EQ(Contents(other, u"T"), "10:memo 1;20:memo 2;30:memo 3;50:memo 5;");
  // The records went in one batch, committed.
  EXPECT_EQ(other.Commits, 1);
  EXPECT_FALSE(other.InTransactionNow);
  // The source is neither renamed nor deleted. The damaged record still appears in its contents,
  // because the helper reads the stored bytes without a cursor.
  ASSERT_EQ(FSession.Tables.size(), 1u);
  EXPECT_EQ(Contents(FSession, u"T"), AllRecords);
  EXPECT_EQ(FLog.find("the original table is kept"), std::string::npos);
}

// A batch whose commit fails is lost and said so; the copy is incomplete.
TEST_F(TableRepairTest, AFailedCommitIntoAnotherDatabaseIsReported) {
  TFakeSession other;
  other.FailCommits = true;
  EXPECT_FALSE(FCursor.RepairTable(FLog, &other, nullptr));
  // The failed commit must not leave a transaction open in the target.
  EXPECT_FALSE(other.InTransactionNow);
  EXPECT_NE(FLog.find("Cannot insert recird, field :.T\r\ncommit failed"), std::string::npos) << FLog;
}

TEST_F(TableRepairTest, MemoryTablesAndNonExclusiveCursors) {
  FCursor.Flags().InMemory = true;
  // A table in memory counts as repaired without any work, so the result is true and no second
  // table appears.
  EXPECT_TRUE(FCursor.RepairTable(FLog, nullptr, nullptr));
  EXPECT_EQ(FSession.Tables.size(), 1u);
  FCursor.Flags().InMemory = false;
  FCursor.Flags().Exclusive = false;
  // Lacking exclusive access raises an error at once, while the missing table below only gives
  // false with an empty log.
  EXPECT_EQ(test::RaisedBy([&] { FCursor.RepairTable(FLog, nullptr, nullptr); }).Message(),
            u"Error - table 'T' is not opened in exclusive mode - Native error: 11165");
  FCursor.Flags().Exclusive = true;
  FCursor.SetTableName(u"Missing");
  EXPECT_FALSE(FCursor.RepairTable(FLog, nullptr, nullptr));  // cannot be opened
  EXPECT_EQ(FLog, "");
}

}  // namespace
