// A table of the test storage with real B-tree indexes, for the tests of
// record reading, visible records and searches:
//
//   N  integer      the record's number 1, 2, ...: also its storage order
//   K  integer      (N * 37) mod 101, unique index IK: an order unlike N's
//   G  integer      N mod 5, index IG
//   S  string(10)
//   P  BLOB
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/index_manager.h"
#include "support/test_storage.h"

namespace adl::test {

class RecordTableTest : public ::testing::Test {
protected:
  static constexpr int32_t Session = 1;
  enum : int32_t { FieldN, FieldK, FieldG, FieldS, FieldP };

  RecordTableTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"N", aftInteger);
    AddField(fields, u"K", aftInteger);
    AddField(fields, u"G", aftInteger);
    AddField(fields, u"S", aftString, 10);
    AddField(fields, u"P", aftBlob);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"IK", {u"K"}).SetUnique(true);
    AddIndex(indexes, u"IG", {u"G"});
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FTable->IndexManager()->CreateAllIndexes(Session);
    FCursor.OpenOn(*FTable);
  }

  static int32_t KeyOf(int32_t n) { return (n * 37) % 101; }

  // Writes record n's values into a buffer of the table.
  void SetValues(uint8_t* buffer, int32_t n, int32_t g) {
    TADLRecordView record = FCursor.RecordView(buffer);
    record.SetAllFieldsNull();
    const int32_t k = KeyOf(n);
    record.SetFieldData(FieldN, &n);
    record.SetFieldData(FieldK, &k);
    record.SetFieldData(FieldG, &g);
    record.SetFieldData(FieldS, ("s" + std::to_string(n)).c_str());
  }
  void Insert(int32_t n) { Insert(n, n % 5); }
  void Insert(int32_t n, int32_t g) {
    SetValues(FCursor.CurrentRecordBuffer(), n, g);
    ASSERT_TRUE(FTable->InsertRecord(FCursor));
  }
  void Fill(int32_t count) {
    for (int32_t n = 1; n <= count; ++n) Insert(n);
    FTable->ApplyChanges(FTable->CurrentTableState(), dbstNone, 0);
  }

  int32_t Field(int32_t fieldNo, const uint8_t* buffer) {
    int32_t value = -1;
    FCursor.RecordView(buffer).GetFieldData(fieldNo, &value);
    return value;
  }
  int32_t N() { return Field(FieldN, FCursor.CurrentRecordBuffer()); }
  int32_t NOf(const TADLRecordID& recordID) {
    const uint8_t* record = FTable->Records().CommittedRecord(recordID.PageNo);
    return record == nullptr ? -1 : Field(FieldN, record);
  }
  std::vector<int32_t> NsOf(const TADLRecordIDArray& ids) {
    std::vector<int32_t> ns;
    for (int32_t i = 0; i < ids.ItemCount; ++i) ns.push_back(NOf(ids.Item(i)));
    return ns;
  }
  void UseIndex(std::u16string_view name) { FCursor.SetIndexName(name); }

  // The records the cursor reads from one end to the other.
  std::vector<int32_t> Walk(bool forward = true) {
    std::vector<int32_t> ns;
    forward ? FCursor.InternalFirst() : FCursor.InternalLast();
    while (FTable->GetRecordBuffer(FCursor, forward ? grmNext : grmPrior) == grrOK) ns.push_back(N());
    if (!forward) std::reverse(ns.begin(), ns.end());
    return ns;
  }

  // The stored records that pass, in the order of an index (nullptr:
  // storage order): by the index's value, then by storage order.
  std::vector<int32_t> Expected(const std::function<bool(int32_t n, int32_t k, int32_t g)>& pass,
                                int32_t orderField = -1) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (auto& [pageNo, bytes] : FTable->Records().CommittedRecords()) {
      const int32_t n = Field(FieldN, bytes.data());
      if (!pass(n, Field(FieldK, bytes.data()), Field(FieldG, bytes.data()))) continue;
      rows.emplace_back(orderField == -1 ? 0 : Field(orderField, bytes.data()), n);
    }
    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<int32_t> ns;
    for (auto& row : rows) ns.push_back(row.second);
    return ns;
  }

  TTestDatabaseData FDatabase;
  TTestSession FSession{Session};
  TTestCursor FCursor;
  TTestTableData* FTable;
};

}  // namespace adl::test
