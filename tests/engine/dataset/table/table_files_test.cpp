// The table component's table streams and files, import from and export to
// datasets of the framework, and the SQL script of a table.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "definitions_fixture.h"
#include "engine/core/error/exception.h"
#include "engine/dataset/table/table.h"
#include "rtl/stream/memory_stream.h"
#include "rtl/text/code_page.h"
#include "support/memory_data_set.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using rtl::testing::TMemoryDataSet;

// Fixture for tests that move the memory table "Notes" through streams, files and other datasets
// and then compare its rows with FThree. MemoryNotes hands over a closed component, and Contents
// opens and closes it again, so a test can check the rows between two operations that work on a
// closed table.
class TableFiles : public TableFixture {
protected:
  // A memory table "Notes" (Id primary, Name) with rows 1..count.
  std::unique_ptr<TADLTable> MemoryNotes(int count) {
    auto notes = std::make_unique<TADLTable>(nullptr);
    notes->SetInMemory(true);
    notes->SetTableName(u"Notes");
    Create(*notes, {{u"Name", aftString}});
    notes->Open();
    // Each name is built from its Id, so a count of 3 gives 1 with n1, 2 with n2 and 3 with n3,
    // which is what FThree lists.
    for (int id = 1; id <= count; ++id) Append(*notes, id, u"n" + rtl::AnsiToWide(std::to_string(id)));
    notes->Close();
    return notes;
  }

  // Returns one "Id|Name" string per record, in the table's own order. It opens and closes the
  // table itself, so a table passed in open would come back closed.
  static std::vector<std::string> Contents(TADLTable& table) {
    std::vector<std::string> rows;
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back(std::to_string(table.FieldByName(u"Id")->AsInteger()) + "|" +
                     rtl::WideToUtf8(table.FieldByName(u"Name")->AsString()));
    table.Close();
    return rows;
  }

  const std::vector<std::string> FThree{"1|n1", "2|n2", "3|n3"};
};

TEST_F(TableFiles, StreamAndFileRoundTrips) {
  auto notes = MemoryNotes(3);
  rtl::TMemoryStream stream;
  notes->SaveTableToStream(stream);
  // With the table gone, the load below has to create it again from the stream and cannot pass on
  // rows that were still there.
  notes->DeleteTable();
  EXPECT_FALSE(notes->Exists());
  // Saving leaves the stream positioned after the data, so it has to be rewound before it is read.
  stream.SetPosition(0);
  // A name that differs from the saved one, so the check on TableName below shows which of the two
  // the load keeps.
  notes->SetTableName(u"Anything");
  notes->LoadTableFromStream(stream);
  EXPECT_EQ(notes->TableName(), u"Notes");  // the stream names its table
  EXPECT_EQ(Contents(*notes), FThree);

  // The 8-bit name wins over the UTF-16 one.
  const std::string ansi = FDir.Path() + "/notes.ads";
  const std::u16string unicode = FDir.File("unused.ads");
  notes->SaveTableToFile(ansi, caZLIB, 1, 4096, unicode);
  EXPECT_TRUE(std::filesystem::exists(ansi));
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(unicode)));
  // This time the table stays but holds no rows, so the three found after the load must come from
  // the file.
  notes->EmptyTable();
  notes->LoadTableFromFile("", rtl::AnsiToWide(ansi));
  EXPECT_EQ(Contents(*notes), FThree);
  notes->DeleteTable();

  // Disk tables take no table streams.
  auto disk = Table(u"OnDisk");
  Create(*disk, {});
  EXPECT_ANY_THROW(disk->SaveTableToStream(stream));
}

TEST_F(TableFiles, CollectionsOfTableStreamsGoThroughTheDatabase) {
  auto notes = MemoryNotes(3);
  TADLTable other(nullptr);
  other.SetInMemory(true);
  other.SetTableName(u"Others");
  Create(other, {{u"Name", aftString}});
  TADLWideStringList tables;
  tables.Add(u"Notes");
  tables.Add(u"Others");
  const std::u16string file = FDir.File("tables.adc");
  notes->SaveTablesToFile(&tables, "", caNone, 0, 0, file);
  // Both tables are deleted, and the one call on notes has to bring back both, including "Others",
  // which belongs to a different component.
  notes->DeleteTable();
  other.DeleteTable();
  notes->LoadAllTablesFromFile("", file);
  EXPECT_EQ(Contents(*notes), FThree);
  EXPECT_TRUE(other.Exists());
  notes->DeleteTable();
  other.DeleteTable();
}

TEST_F(TableFiles, AFailedSaveLeavesTheOldFileWhole) {
  auto notes = MemoryNotes(3);
  const std::u16string file = FDir.File("notes.ads");
  notes->SaveTableToFile("", caNone, 0, 0, file);
  const std::string before = ReadFileBytes(file);
  // Without this, a file that could not be read would give two empty strings, and the comparison
  // after the failed save would prove nothing.
  ASSERT_FALSE(before.empty());

  // No table has this name, so the save fails while a good file already stands at the target path.
  notes->SetTableName(u"NoSuchTable");
  EXPECT_ANY_THROW(notes->SaveTableToFile("", caNone, 0, 0, file));
  EXPECT_EQ(ReadFileBytes(file), before);
  // Nothing was left beside it either.
  int files = 0;
  // Files with the .adb extension are not counted, which leaves notes.ads as the single file
  // expected; a leftover partial file would make it two.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FDir.Path()))
    files += entry.path().extension() == ".adb" ? 0 : 1;
  EXPECT_EQ(files, 1);
  // The component must name the real table again, or DeleteTable would look for "NoSuchTable".
  notes->SetTableName(u"Notes");
  notes->DeleteTable();
}

TEST_F(TableFiles, ImportFromAFrameworkDataset) {
  TMemoryDataSet source;
  source.FieldDefs()->Add(u"Id", rtl::ftInteger);
  source.FieldDefs()->Add(u"Name", rtl::ftString, 8);
  source.Open();
  for (int id = 1; id <= 3; ++id) {
    source.Append();
    source.FieldByName(u"Id")->SetAsInteger(id);
    source.FieldByName(u"Name")->SetAsString(u"n" + rtl::AnsiToWide(std::to_string(id)));
    source.Post();
  }
  auto imported = Table(u"Imported");
  // The log starts with text of its own, so the check after the import shows that a success
  // neither clears it nor adds to it.
  std::string log = "kept\r\n";
  EXPECT_TRUE(imported->ImportTable(source, log));
  EXPECT_EQ(log, "kept\r\n");
  EXPECT_FALSE(imported->Active());
  // A string becomes a fixed-length CHAR of its size.
  imported->Open();
  EXPECT_EQ(imported->AdvFieldDefs().Find(u"Name")->DataType, aftChar);
  EXPECT_EQ(imported->AdvFieldDefs().Find(u"Name")->Size, 8);
  imported->Close();
  EXPECT_EQ(Rows(u"Imported"), (std::vector<std::string>{"1|n1", "2|n2", "3|n3"}));

  // Into a temporary table, which outlives the import's close.
  TADLTable temporary(nullptr);
  temporary.SetTemporary(true);
  EXPECT_TRUE(temporary.ImportTable(source));
  EXPECT_TRUE(temporary.Exists());
  temporary.Open();
  EXPECT_EQ(temporary.RecordCount(), 3);
  // This close ends the temporary table, unlike the one inside ImportTable, after which Exists was
  // still true.
  temporary.Close();
  EXPECT_FALSE(temporary.Exists());

  // A table that cannot be created (no fields) is logged.
  TMemoryDataSet empty;
  log.clear();
  EXPECT_FALSE(Table(u"Empty")->ImportTable(empty, log));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // wording of the underlying error stays open.
  EXPECT_EQ(log.rfind("Error importing table. Cannot create table due to error: ", 0), 0u) << log;
}

TEST_F(TableFiles, ExportToAFrameworkDatasetAndToADestinationThatWillNotOpen) {
  auto notes = MemoryNotes(3);
  notes->Open();
  // Standing on Id 3 rather than on the first record lets the check after the export tell a
  // restored position from a simple rewind.
  notes->Last();
  TMemoryDataSet destination;
  std::string log;
  EXPECT_TRUE(notes->ExportTable(destination, [] {}, log)) << log;
  EXPECT_EQ(destination.RowCount(), 3);
  // An open table comes back where it stood.
  EXPECT_TRUE(notes->Active());
  EXPECT_EQ(notes->FieldByName(u"Id")->AsInteger(), 3);

  // "Missing" is never created, and the empty callback does not create it either, so opening the
  // destination fails. The source must still be open afterwards.
  auto missing = Table(u"Missing");
  EXPECT_FALSE(notes->ExportTable(*missing, [] {}, log));
  EXPECT_EQ(log.rfind("Error exporting table. Cannot open destination table due to error: ", 0), 0u) << log;
  EXPECT_TRUE(notes->Active());
  notes->Close();
  notes->DeleteTable();
}

TEST_F(TableFiles, BatchMoveAppendsTheSourcesRecords) {
  auto notes = MemoryNotes(3);
  auto copy = Table(u"Copy");
  Create(*copy, {{u"Name", aftString}});
  int reports = 0;
  copy->SetOnProgress([&](rtl::TComponent*, double, TADLTableOperation operation, bool&) {
    EXPECT_EQ(operation, tbopBatchAppend);
    ++reports;
  });
  notes->Open();
  EXPECT_EQ(copy->BatchMove(*notes, batAppend), 3);
  notes->Close();
  // The check of the operation sits inside the callback, so it would pass unnoticed if progress
  // were never reported.
  EXPECT_GT(reports, 0);
  EXPECT_EQ(Contents(*copy), FThree);
  notes->DeleteTable();
}

TEST_F(TableFiles, ExportTableToSQLOpensAClosedTableForTheCall) {
  auto items = Table(u"Items");
  Create(*items, {{u"Name", aftString}});
  TADLTableExportOptions options;
  options.ExportStructure = true;
  const std::u16string script = items->ExportTableToSQL(options);
  EXPECT_NE(script.find(u"CREATE TABLE"), std::u16string::npos) << rtl::WideToUtf8(script);
  EXPECT_FALSE(items->Active());
}

}  // namespace
}  // namespace adl::test
