// A memory database with a connected test session and a helper that makes
// memory tables through test cursors, for the memory storage's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/memory/memory_table_data.h"
#include "support/test_storage.h"

namespace adl::test {

class MemoryTableTest : public ::testing::Test {
protected:
  static constexpr int32_t DataField = 2;

  void SetUp() override { Database.ConnectSession(Session); }
  void TearDown() override {
    Cursors.clear();
    Database.DisconnectSession(Session);
  }

  // Key integer, Name string(100), Data BLOB (when withBLOB); index ByKey
  // on Key; created through a new cursor that then has it open.
  TADLMemoryTableData& CreateTable(bool withBLOB = true, std::u16string_view name = u"T", int32_t allocBy = 4) {
    TTestCursor& cursor = NewCursor(name);
    cursor.Flags().MemoryTableAllocBy = allocBy;
    auto& table = static_cast<TADLMemoryTableData&>(*Database.CreateTableData(cursor));
    TADLFieldDefs fields;
    AddField(fields, u"Key", aftInteger);
    AddField(fields, u"Name", aftString, 100);
    if (withBLOB) AddField(fields, u"Data", aftBlob);
    TADLIndexDefs indexes;
    test::AddIndex(indexes, u"ByKey", {u"Key"});
    TADLConstraintDefs constraints;
    cursor.CreateOn(table, fields, indexes, constraints);
    return table;
  }
  TTestCursor& NewCursor(std::u16string_view name = u"T", TADLBaseSession* session = nullptr) {
    Cursors.push_back(std::make_unique<TTestCursor>(session != nullptr ? session : &Session, name));
    return *Cursors.back();
  }
  TTestCursor& Cursor(std::size_t i = 0) { return *Cursors[i]; }

  static std::string NameOf(int32_t key) { return "name " + std::to_string(key); }
  // Key and Name of the current record buffer set, its BLOB as it is.
  static void SetKey(TTestCursor& cursor, int32_t key) {
    cursor.Record().SetFieldData(0, &key);
    const std::string name = NameOf(key);
    cursor.Record().SetFieldData(1, name.c_str());
  }
  static void Insert(TADLTableData& table, TTestCursor& cursor, int32_t key) {
    SetKey(cursor, key);
    ASSERT_TRUE(table.InsertRecord(cursor));
  }
  // The keys in the order the cursor reads them, from the first.
  static std::vector<int32_t> ReadKeys(TADLTableData& table, TTestCursor& cursor) {
    std::vector<int32_t> keys;
    cursor.InternalFirst();
    while (table.GetRecordBuffer(cursor, grmNext) == grrOK) {
      int32_t key = 0;
      EXPECT_TRUE(cursor.Record().GetFieldData(0, &key));
      keys.push_back(key);
    }
    return keys;
  }
  static void WriteBLOB(TADLTableData& table, TTestCursor& cursor, const std::string& value) {
    std::unique_ptr<TADLCompressedBLOBStream> stream =
        table.InternalCreateBlobStream(cursor, false, DataField, bomWrite);
    stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    stream->SetModified(true);
    table.WriteBLOBFieldToRecordBuffer(cursor, DataField, *stream);
  }
  static std::string ReadBLOB(TADLTableData& table, TTestCursor& cursor) {
    if (cursor.Record().IsFieldNull(DataField)) return "<null>";
    std::unique_ptr<TADLCompressedBLOBStream> stream =
        table.InternalCreateBlobStream(cursor, false, DataField, bomRead);
    std::string value(static_cast<std::size_t>(stream->Size()), '\0');
    stream->ReadBuffer(value.data(), stream->Size());
    return value;
  }

  TADLMemoryDatabaseData Database;
  TTestSession Session{0};
  std::vector<std::unique_ptr<TTestCursor>> Cursors;
};

}  // namespace adl::test
