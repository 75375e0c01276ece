// A memory table loaded from any bytes of a table stream: the head, the
// definitions, the index pages' snapshot, the record manager's slots and
// the records with their BLOB items. A stream is either refused with the
// engine's errors, leaving no BLOB block behind, or gives a table whose
// record manager and page manager keep their invariants, whose saved
// stream loads into another table and saves again to the same bytes, and
// whose BLOB values and index order can be read (a damaged index page may
// be refused, never read past its bounds).
#include <vector>

#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/storage/memory/memory_table_data.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/table_reads.h"
#include "tests/support/stub_cursor.h"

namespace fuzz {
namespace {

adl::TADLMemoryTableData& LoadTable(adl::TADLMemoryDatabaseData& database, adl::test::TStubCursor& cursor,
                                    std::span<const uint8_t> bytes) {
  auto& table = static_cast<adl::TADLMemoryTableData&>(*database.CreateTableData(cursor));
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  table.LoadTableFromStream(cursor, stream);
  return table;
}

// Reads the BLOB values of the first records.
void ReadValues(adl::TADLMemoryTableData& table, adl::test::TStubCursor& cursor) {
  adl::TADLMemoryRecordManager& records = *table.MemoryRecordManager();
  int64_t used = 0;
  for (int32_t slot = records.NextLiveSlot(-1, true); slot >= 0 && used < MaxRecordsUsed;
       slot = records.NextLiveSlot(slot, true), ++used) {
    cursor.SetCurrentRecordBuffer(records.SlotBuffer(slot));
    ReadBLOBValues(table, cursor);
  }
  cursor.SetCurrentRecordBuffer(nullptr);
}

}  // namespace

int FuzzTableStream(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  const std::span<const uint8_t> bytes(data, size);
  const int64_t blocksBefore = adl::BLOBHandles().Count();
  {
    adl::TADLMemoryDatabaseData database;
    adl::test::TStubSession session;
    database.ConnectSession(session);
    {
      adl::test::TStubCursor cursor;
      cursor.SetSession(&session);
      adl::TADLMemoryTableData* table = nullptr;
      try {
        table = &LoadTable(database, cursor, bytes);
      } catch (const rtl::Exception&) {
      }
      if (table != nullptr) {
        table->MemoryRecordManager()->CheckInvariants();
        table->MemoryPageManager().CheckInvariants();
        const std::vector<uint8_t> saved = TableBytes(*table);
        adl::test::TStubCursor other;
        other.SetSession(&session);
        FuzzCheck(TableBytes(LoadTable(database, other, saved)) == saved,
                  "a saved table loads into another and saves to the same bytes");
        ReadValues(*table, cursor);
        WalkIndexes(*table, 1);
      }
    }
    database.FreeAllTableData();
    database.DisconnectSession(session);
  }
  FuzzCheck(adl::BLOBHandles().Count() == blocksBefore, "the tables' BLOB blocks go with them");
  return 0;
}

}  // namespace fuzz
