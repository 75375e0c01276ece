// A B-tree index over a table held in memory for the B-tree tests: the
// table's pages live in a fake page store of a chosen page size, its
// records (an integer K, an integer V and a text T) in a map the record
// manager reads from. The index's manager is never called by the index.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/indexed_table.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/base/little_endian.h"
#include "support/fake_page_manager.h"

namespace adl::test {

// Records by record id; reads answer grmCurrent only.
class TMapRecordManager : public TADLBaseRecordManager {
public:
  std::map<std::pair<int32_t, uint16_t>, std::vector<uint8_t>> Records;
  int32_t Reads = 0;

  void Empty(int32_t) override { Records.clear(); }
  bool AddRecord(uint8_t*, TADLRecordID&, int32_t) override { return false; }
  bool IsRecordExists(TADLRecordID& recordID, int32_t) override {
    return Records.count({recordID.PageNo, recordID.PageItemNo}) != 0;
  }
  void GetRecordBuffer(TADLNavigationInfo& info) override {
    ++Reads;
    auto it = Records.find({info.RecordID.PageNo, info.RecordID.PageItemNo});
    if (info.GetRecordMode != grmCurrent || it == Records.end()) {
      info.GetRecordResult = grrError;
      return;
    }
    std::memcpy(info.RecordBuffer, it->second.data(), it->second.size());
    info.GetRecordResult = grrOK;
  }
  int64_t GetApproximateRecNo(const TADLRecordID&, int32_t) override { return 0; }
};

// The fake store, optionally with the page bound of a disk store.
class TTestPageManager : public TFakePageManager {
public:
  using TFakePageManager::TFakePageManager;
  // Page numbers of the store lie below count from now on.
  void Bound(int32_t count) {
    FDiskPageManager = true;
    FBound = count;
  }
  int32_t GetPageCount() override { return FDiskPageManager ? FBound : AllocatedCount(); }

private:
  int32_t FBound = 0;
};

class TTestTable : public TADLIndexedTable {
public:
  explicit TTestTable(TFakePageManager& pages) : TADLIndexedTable(&pages) {
    AddField(u"K", aftInteger, 0);
    AddField(u"V", aftInteger, 0);
    AddField(u"T", aftString, 12);
    Fields.RecalcFieldOffsets();
  }

  TADLFieldDefs Fields;
  uint32_t State = 1;
  mutable TMapRecordManager Records;
  bool WithoutFields = false;
  uint64_t Changes = 0;

  const TADLFieldDefs* IndexFieldDefs() const override { return WithoutFields ? nullptr : &Fields; }
  uint64_t ChangeCount() const override { return Changes; }
  uint32_t CurrentTableState() const override { return State; }
  TADLBaseRecordManager* RecordManager() const override { return &Records; }

  // A record buffer: K (NULL when empty), V, T (NULL when empty).
  std::vector<uint8_t> Record(std::optional<int32_t> k, int32_t v = 0, std::u16string_view t = {}) const {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(Fields.GetMemoryRecordBufferSize()), 0);
    TADLRecordView view(bytes, Fields);
    view.SetFieldNull(0, !k);
    if (k) rtl::PutLE<int32_t>(view.FieldBytes(*Fields.GetDef(0)).data(), *k);
    rtl::PutLE<int32_t>(view.FieldBytes(*Fields.GetDef(1)).data(), v);
    view.SetFieldNull(2, t.empty());
    std::string text(t.begin(), t.end());
    view.WriteValue(*Fields.GetDef(2), text.c_str(), static_cast<int32_t>(text.size()) + 1);
    return bytes;
  }

  // Commits the session's page changes and starts a new data state.
  void Apply() {
    ++State;
    ApplyChanges(State, dbstNone, 0);
  }

private:
  void AddField(std::u16string_view name, TADLAdvancedFieldType type, int32_t size) {
    TADLFieldDef* field = Fields.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
  }
};

// An index definition over the given columns of the test table.
inline std::unique_ptr<TADLIndexDef> IndexOn(std::initializer_list<std::u16string_view> columns,
                                             bool descending = false, bool unique = false) {
  auto def = std::make_unique<TADLIndexDef>();
  def->SetName(u"IDX");
  def->SetObjectID(7);
  def->SetUnique(unique);
  def->SetColumnCount(static_cast<int32_t>(columns.size()));
  int32_t i = 0;
  for (std::u16string_view column : columns) {
    def->GetIndexColumn(i).SetFieldName(column);
    def->GetIndexColumn(i).SetDescending(descending);
    ++i;
  }
  return def;
}

// The index never calls its manager; it only must have one.
inline TADLBaseIndexManager* AnyIndexManager() {
  static int manager;
  return reinterpret_cast<TADLBaseIndexManager*>(&manager);
}

class BTreeFixture {
public:
  static constexpr int32_t Session = 1;

  explicit BTreeFixture(uint16_t pageSize = 4096, std::unique_ptr<TADLIndexDef> def = IndexOn({u"K"}))
      : Pages(pageSize), Table(Pages), Index(AnyIndexManager(), &Table) {
    Index.OpenIndex(*def);
  }

  // Inserts K = k as record id {id, 0}; the record manager keeps it too.
  TADLRecordID Insert(std::optional<int32_t> k, int32_t id, std::u16string_view t = {}) {
    TADLRecordID recordID{id, 0};
    std::vector<uint8_t> record = Table.Record(k, id, t);
    Index.InsertRecord(Session, record.data(), recordID);
    Table.Records.Records[{id, 0}] = record;
    return recordID;
  }
  void Delete(std::optional<int32_t> k, int32_t id, std::u16string_view t = {}) {
    std::vector<uint8_t> record = Table.Record(k, id, t);
    Index.DeleteRecord(Session, record.data(), {id, 0});
    Table.Records.Records.erase({id, 0});
  }
  // The record ids in index order, walking forward or backward.
  std::vector<int32_t> Walk(bool forward = true) {
    std::vector<int32_t> ids;
    TADLKeyPath path;
    bool more = forward ? Index.MoveToFirst(Session, path) : Index.MoveToLast(Session, path);
    while (more) {
      ids.push_back(Index.GetReference(Session, path).PageNo);
      more = forward ? Index.MoveToNext(Session, path) : Index.MoveToPrior(Session, path);
    }
    return ids;
  }

  TTestPageManager Pages;
  TTestTable Table;
  TADLBTreeIndex Index;
};

}  // namespace adl::test
