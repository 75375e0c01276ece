// The tables of the multi-process workload and their reading through a local
// session's cursors, shared by the reliability test and its helper processes:
//   Items    (Id integer primary key, Owner integer, Val integer, Name varchar(40))
//   Counters (Id integer primary key, Total integer), CounterCount rows at 0
//   Tickets  (Id autoincrement primary key, Owner integer)
// Each process writes Items keys of its own (Owner * KeySpan + n) and adds
// to the shared counters inside transactions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/storage/session/local_session.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl::test::workload {

inline constexpr int32_t CounterCount = 8;
inline constexpr int32_t KeySpan = 1000000;
inline constexpr int32_t ProcessCount = 4;

enum TItemField : int32_t { ifId, ifOwner, ifVal, ifName };

// A disk session on the workload's file: every process's session slot, and
// lock waits of about a second before a lock is refused.
inline std::unique_ptr<TADLLocalSession> Session(const std::u16string& fileName, bool exclusive) {
  auto session = std::make_unique<TADLLocalSession>();
  session->SetDatabaseFileNameUnicode(fileName);
  session->SetExclusive(exclusive);
  // One slot each for the processes; a further session connects only when
  // a slot was given back.
  session->Options().MaxSessionCount = ProcessCount;
  session->Options().PageSize = 4096;
  session->Options().ExtentPageCount = 8;
  session->Options().RandomSearchRetryCount = 10;
  session->LockParams() = {200, 5};
  return session;
}

// An open cursor with a record buffer of its own.
class TOpenTable {
public:
  TOpenTable(TADLBaseSession& session, std::u16string_view name) : FCursor(session.CreateCursor(name, false)) {
    FCursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FRecord = FCursor->AllocateRecordBuffer();
    FCursor->SetCurrentRecordBuffer(FRecord);
  }
  ~TOpenTable() {
    FCursor->CloseTable();
    FCursor->FreeRecordBuffer(FRecord);
  }
  TOpenTable(const TOpenTable&) = delete;
  TOpenTable& operator=(const TOpenTable&) = delete;

  TADLCursor& Cursor() { return *FCursor; }
  uint8_t* Record() { return FRecord; }
  int32_t Int(int32_t fieldNo) {
    int32_t value = 0;
    FCursor->GetFieldData(fieldNo, &value, FRecord);
    return value;
  }
  void SetInt(int32_t fieldNo, int32_t value) { FCursor->SetFieldData(fieldNo, &value, FRecord); }
  void SetText(int32_t fieldNo, const std::string& value) { FCursor->SetFieldData(fieldNo, value.c_str(), FRecord); }

  // Every record from the first on, in the cursor's order. A read that
  // fails (its table lock refused while other processes write) raises: it is
  // no end of the table.
  template <typename Visit>
  void ForEach(Visit visit) {
    FCursor->InternalFirst();
    TADLGetRecordResult result = grrOK;
    while ((result = FCursor->GetRecordBuffer(grmNext)) == grrOK) visit();
    if (result == grrError) throw rtl::Exception(FCursor->ErrorMessage());
  }
  // Makes the record of key current; false when there is none.
  bool MoveTo(int32_t key) {
    return FCursor->Locate(u"Id", rtl::Variant(key), false, false) && FCursor->GetRecordBuffer(grmCurrent) == grrOK;
  }
  // Starts editing the current record; its old values stay in the edit
  // buffer. Raises when the record cannot be locked.
  void Edit() {
    FEdit.assign(FRecord, FRecord + FCursor->RecordBufferSize());
    FCursor->SetEditRecordBuffer(FEdit.data());
    FCursor->InternalEdit();
  }
  // Posts the new (toInsert) or edited record: the cursor's error code.
  int32_t Post(bool toInsert) {
    if (toInsert) FCursor->InternalInsert();
    FCursor->InternalPost(toInsert);
    FCursor->SetEditRecordBuffer(nullptr);
    return FCursor->ErrorCode();
  }
  void NewRecord() { FCursor->InternalInitRecord(FRecord, true); }

private:
  std::unique_ptr<TADLCursor> FCursor;
  uint8_t* FRecord = nullptr;
  std::vector<uint8_t> FEdit;
};

inline void CreateTable(TADLBaseSession& session, std::u16string_view name,
                        std::initializer_list<std::pair<std::u16string_view, TADLAdvancedFieldType>> columns) {
  TADLFieldDefs fields;
  for (const auto& [column, type] : columns) AddField(fields, column, type, type == aftString ? 40 : 0);
  TADLIndexDefs indexes;
  AddIndex(indexes, u"ById", {u"Id"}, true);
  TADLConstraintDefs constraints;
  std::unique_ptr<TADLCursor> cursor = session.CreateCursor(name, false);
  cursor->CreateTable(&fields, &indexes, &constraints);
  cursor->CloseTable();
}

// A new database file with the three tables, the counters at 0.
inline void CreateDatabase(const std::u16string& fileName) {
  std::unique_ptr<TADLLocalSession> session = Session(fileName, true);
  session->CreateDatabase();
  session->SetConnected(true);
  CreateTable(*session, u"Items", {{u"Id", aftInteger}, {u"Owner", aftInteger}, {u"Val", aftInteger}, {u"Name", aftString}});
  CreateTable(*session, u"Counters", {{u"Id", aftInteger}, {u"Total", aftInteger}});
  CreateTable(*session, u"Tickets", {{u"Id", aftAutoInc}, {u"Owner", aftInteger}});
  {
    TOpenTable counters(*session, u"Counters");
    for (int32_t i = 0; i < CounterCount; ++i) {
      counters.NewRecord();
      counters.SetInt(0, i);
      counters.SetInt(1, 0);
      counters.Post(true);
    }
  }
  session->SetConnected(false);
}

// The Items records: key -> value.
inline std::map<int32_t, int32_t> ReadItems(TADLBaseSession& session) {
  TOpenTable items(session, u"Items");
  std::map<int32_t, int32_t> values;
  items.ForEach([&] { values[items.Int(ifId)] = items.Int(ifVal); });
  return values;
}

inline std::vector<int32_t> ReadCounters(TADLBaseSession& session) {
  TOpenTable counters(session, u"Counters");
  std::vector<int32_t> totals(CounterCount, -1);
  counters.ForEach([&] {
    const int32_t id = counters.Int(0);
    if (id >= 0 && id < CounterCount) totals[static_cast<std::size_t>(id)] = counters.Int(1);
  });
  return totals;
}

// The Tickets records: (id, owner) in the table's order.
inline std::vector<std::pair<int32_t, int32_t>> ReadTickets(TADLBaseSession& session) {
  TOpenTable tickets(session, u"Tickets");
  std::vector<std::pair<int32_t, int32_t>> rows;
  tickets.ForEach([&] { rows.emplace_back(tickets.Int(0), tickets.Int(1)); });
  return rows;
}

}  // namespace adl::test::workload
