// An index double for the index manager's and table data's tests: each
// index object writes what it is asked into a log the test keeps (the
// objects come and go with the manager's open list), can be told to fail,
// and gives an empty index a root page on its first insertion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/meta/index_defs.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "support/stub_cursor.h"

namespace adl::test {

// Records the calls an index manager makes on its indexes, without storing any keys. The manager
// creates its index objects through CreateIndexObject, and all of them write into the one log the
// test owns, so the record survives when an object is freed. Calls are logged before an injected
// failure is raised, so a failed build or drop still shows up. The log must outlive the manager
// and its indexes.
struct TFakeIndexLog {
  std::vector<std::string> Calls;          // "<operation> <index id>"
  std::vector<int32_t> ClearedSessions;    // ClearIndexCache arguments
  std::vector<uint8_t> DeletedKeys;        // first byte of each deleted record's first field
  int32_t RootOnFirstInsert = 55;          // root page an empty index gets
  bool FailBuild = false;
  bool FailDrop = false;
  int32_t Alive = 0;                       // index objects not yet freed
};

class TFakeIndex : public TADLIndex {
public:
  // The table data comes from the manager, so the index and its manager work on the same table.
  TFakeIndex(TADLBaseIndexManager* manager, TFakeIndexLog& log)
      : TADLIndex(manager, manager->TableData()), FLog(log) {
    ++FLog.Alive;
  }
  ~TFakeIndex() override { --FLog.Alive; }

  void ClearIndexCache(int32_t sessionID) override { FLog.ClearedSessions.push_back(sessionID); }
  void CreateIndex(TADLCursor& cursor, TADLIndexDef& aIndexDef) override {
    // Takes the id from the argument, since FIndexDef may not be set yet while the index is being
    // built.
    Log("build", aIndexDef.ObjectID());
    if (FLog.FailBuild) throw EADLException(10001, u"build failed");
    // Reached only when the build succeeds: after an injected failure the definition keeps its
    // former root page. It is set before the base method receives the definition.
    aIndexDef.SetRootPageNo(77);
    TADLIndex::CreateIndex(cursor, aIndexDef);
  }
  void CreateIndex(int32_t sessionID, int32_t pageNo, TADLIndexDef& aIndexDef) override {
    // Logs the page number, not the index id: creating an index on page 12 gives "root 12".
    Log("root", pageNo);
    aIndexDef.SetRootPageNo(pageNo);
    TADLIndex::CreateIndex(sessionID, pageNo, aIndexDef);
  }
  void DropIndex(int32_t, bool emptyIndex) override {
    // The flag changes nothing but the word: index 3 logs "empty 3" when it is set and "drop 3"
    // otherwise.
    Log(emptyIndex ? "empty" : "drop", Id());
    if (FLog.FailDrop) throw EADLException(10002, u"drop failed");
  }
  void GetRecordBuffer(int32_t, TADLNavigationInfo& info) override {
    Log("navigate", Id());
    // Reports success without moving info to a record.
    info.GetRecordResult = grrOK;
  }
  void InsertRecord(TADLCursor&) override {
    Log("insert", Id());
    // A root page of -1 marks an empty index. The first insertion turns it into 55 by default;
    // later ones find 55 and leave it.
    if (FIndexDef->RootPageNo() == -1) FIndexDef->SetRootPageNo(FLog.RootOnFirstInsert);
  }
  void DeleteRecord(TADLCursor& cursor) override {
    Log("delete", Id());
    const TADLFieldDefs& fields = *LTableData->IndexFieldDefs();
    // Reads the cursor's current buffer, so the cursor must still hold the row being deleted when
    // this is called.
    FLog.DeletedKeys.push_back(cursor.CurrentRecordBuffer()[fields.GetDef(0)->MemoryOffset()]);
  }
  void UpdateRecord(TADLCursor&) override { Log("update", Id()); }
  int32_t CompareRecordBuffersByIndex(const uint8_t*, const uint8_t*, int32_t indexFieldCount) override {
    Log("compare", Id());
    // Hands back the count it was given without looking at either buffer: asked about 2 fields, it
    // answers 2.
    return indexFieldCount;
  }

  // From here on the operations end in NotUsed rather than an invented answer, so a test that
  // comes to depend on one fails there.
  bool IsFirstKeyColumnNull(const uint8_t*) override { NotUsed(); }
  std::unique_ptr<TADLIndexPosition> CreateIndexPosition() override { NotUsed(); }
  bool GetIndexPosition(int32_t, const TADLRecordID&, const uint8_t*, TADLIndexPosition&) override { NotUsed(); }
  int32_t CompareRecordPositionsInIndex(const TADLIndexPosition*, const TADLIndexPosition*) override { NotUsed(); }
  int64_t GetRecNoByRecordID(int32_t, const TADLRecordID&, const uint8_t*, const TADLVisibleRecords*) override {
    NotUsed();
  }
  TADLRecordID GetRecordIDByRecNo(int32_t, int64_t, const TADLVisibleRecords*) override { NotUsed(); }
  std::unique_ptr<TADLIndexSearchInfo> CreateSearchInfo() override { NotUsed(); }
  bool FindRecord(int32_t, bool, bool, const TADLScanSearchCondition&, const TADLScanSearchCondition*,
                  const uint8_t*, TADLRecordID&, TADLIndexSearchInfo*) override {
    NotUsed();
  }
  bool FindFirstRecord(int32_t, const TADLScanSearchCondition&, TADLRecordID&) override { NotUsed(); }
  int64_t GetRangeRecordCount(int32_t, const TADLScanSearchCondition&, const TADLScanSearchCondition*) override {
    NotUsed();
  }
  int32_t CompareConditions(const TADLScanSearchCondition&, const TADLScanSearchCondition&) override { NotUsed(); }
  int64_t GetApproxRangeRecordCount(int32_t, int64_t, const TADLScanSearchCondition&,
                                    const TADLScanSearchCondition&) override {
    NotUsed();
  }
  bool CanInsertRecord(int32_t, const uint8_t*) override { NotUsed(); }
  bool CanUpdateRecord(int32_t, const uint8_t*, const uint8_t*) override { NotUsed(); }

private:
  // Gives -1 while no definition is attached, so logging works at that stage too.
  int32_t Id() const { return FIndexDef ? FIndexDef->ObjectID() : -1; }
  // The inner parentheses make a std::string first; two character pointers could not be added.
  void Log(const char* operation, int32_t value) { FLog.Calls.push_back(operation + (" " + std::to_string(value))); }

  TFakeIndexLog& FLog;
};

// An index manager whose indexes are fake indexes writing into log.
class TFakeIndexManager : public TADLBaseIndexManager {
public:
  TFakeIndexManager(TADLTableData* tableData, TFakeIndexLog& log) : TADLBaseIndexManager(tableData), FLog(log) {}

protected:
  std::unique_ptr<TADLIndex> CreateIndexObject() override { return std::make_unique<TFakeIndex>(this, FLog); }

private:
  TFakeIndexLog& FLog;
};

}  // namespace adl::test
