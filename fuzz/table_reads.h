// Reads of a table loaded from a fuzzer's bytes, for the table stream
// targets: every BLOB value of a record and a walk along each index, each
// refused with the engine's errors or read within its bounds, a bounded
// number of steps.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

// Records and index steps used at most, to keep a run short.
inline constexpr int64_t MaxRecordsUsed = 64;
// Definitions may declare records of any size; a walk that needs a record
// buffer of its own passes larger ones over.
inline constexpr int32_t MaxWalkedRecordSize = 1 << 20;

// The table's stream form, for a round trip through saving and loading.
inline std::vector<uint8_t> TableBytes(adl::TADLTableData& table) {
  adl::TADLMemoryStream stream;
  table.SaveTableToStream(stream, adl::acaNone, 0, 0, true);
  return {stream.Buffer(), stream.Buffer() + stream.Size()};
}

// Reads each non-NULL BLOB field of the cursor's current record buffer.
inline void ReadBLOBValues(adl::TADLTableData& table, adl::TADLCursor& cursor) {
  const adl::TADLFieldDefs& defs = table.FieldManager()->FieldDefs();
  const adl::TADLRecordView view({cursor.CurrentRecordBuffer(), static_cast<std::size_t>(table.GetRecordBufferSize())},
                                 defs);
  for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
    if (!adl::IsBLOBFieldType(defs.GetDef(fieldNo)->BaseFieldType()) || view.IsFieldNull(fieldNo)) continue;
    Try([&] {
      auto value = table.InternalCreateBlobStream(cursor, false, fieldNo, adl::bomRead);
      std::vector<uint8_t> bytes(4096);
      while (value->Read(bytes.data(), static_cast<int64_t>(bytes.size())) > 0) {
      }
    });
  }
}

// Walks each index from its first key, as the session does.
inline void WalkIndexes(adl::TADLTableData& table, int32_t sessionID) {
  if (table.GetRecordBufferSize() > MaxWalkedRecordSize) return;
  std::vector<uint8_t> record(static_cast<std::size_t>(table.GetRecordBufferSize()));
  for (const adl::TADLIndexDef* def : table.IndexManager()->IndexDefs()) {
    Try([&] {
      adl::TADLNavigationInfo info;
      info.GetRecordMode = adl::grmNext;
      info.IndexID = def->ObjectID();
      info.RecordBuffer = record.data();
      info.FirstPosition = true;
      int64_t steps = 0;
      do {
        table.IndexManager()->GetRecordBuffer(sessionID, info);
      } while (info.GetRecordResult == adl::grrOK && ++steps < MaxRecordsUsed);
    });
  }
}

}  // namespace fuzz
