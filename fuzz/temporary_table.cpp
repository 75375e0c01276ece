// A temporary table loaded from any bytes of its table stream: the field
// and index definitions, the index pages' snapshot, the records and the
// BLOB file. A stream is either refused with the engine's errors or gives
// a table whose record manager and page manager keep their invariants,
// whose saved stream loads into another table and saves again to the same
// bytes, and whose records, BLOB values and index order can be read (a
// damaged BLOB item or index page may be refused, never read past its
// bounds). The leading byte chooses how many record buffers the memory
// budget allows.
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/table_reads.h"
#include "tests/support/stub_cursor.h"

namespace fuzz {
namespace {

adl::TADLTemporaryTableData& LoadTable(adl::TADLTemporaryDatabaseData& database, adl::test::TStubCursor& cursor,
                                       std::span<const uint8_t> bytes) {
  auto& table = static_cast<adl::TADLTemporaryTableData&>(*database.CreateTableData(cursor));
  adl::TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  table.LoadTableFromStream(cursor, stream);
  return table;
}

// Reads the first records and their BLOB values.
void ReadValues(adl::TADLTemporaryTableData& table, adl::test::TStubCursor& cursor) {
  std::vector<uint8_t> record(static_cast<std::size_t>(table.GetRecordBufferSize()));
  cursor.SetCurrentRecordBuffer(record.data());
  adl::TADLTemporaryRecordManager& records = *table.TemporaryRecordManager();
  for (int64_t n = 0; n < records.GetRecordCount() && n < MaxRecordsUsed; ++n) {
    FuzzCheck(records.ReadRecord(record.data(), n), "every loaded record reads back");
    ReadBLOBValues(table, cursor);
  }
  cursor.SetCurrentRecordBuffer(nullptr);
}

}  // namespace

int FuzzTemporaryTable(const uint8_t* data, std::size_t size) {
  StartFuzzTableEngine();
  TFuzzInput input(data, size);
  const int32_t buffers = input.Byte() % 4;
  const std::span<const uint8_t> bytes = input.Rest();

  const int64_t savedLimit = adl::TemporaryRecordMemoryLimit();
  adl::SetTemporaryRecordMemoryLimit(adl::TemporaryRecordMemoryInUse() + int64_t{buffers} * 1000 * 64);
  {
    adl::TADLTemporaryDatabaseData database;
    adl::test::TStubCursor cursor;
    adl::TADLTemporaryTableData* table = nullptr;
    try {
      table = &LoadTable(database, cursor, bytes);
    } catch (const rtl::Exception&) {
    }
    if (table != nullptr) {
      table->TemporaryRecordManager()->CheckInvariants();
      table->TemporaryPageManager().CheckInvariants();
      const std::vector<uint8_t> saved = TableBytes(*table);
      adl::test::TStubCursor other;
      FuzzCheck(TableBytes(LoadTable(database, other, saved)) == saved,
                "a saved table loads into another and saves to the same bytes");
      ReadValues(*table, cursor);
      WalkIndexes(*table, 0);
    }
  }
  adl::SetTemporaryRecordMemoryLimit(savedLimit);
  return 0;
}

}  // namespace fuzz
