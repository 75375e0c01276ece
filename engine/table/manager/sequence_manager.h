// TADLBaseSequenceManager: a table's sequences (one per autoincrement
// field) and the values they hand out. Every value handed out or supplied
// also becomes the session's last value of that sequence (a named object
// of the session named after the sequence).
//
// Owned by the table data; locks nothing (the table's locks serialise it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/meta/sequence_defs.h"

namespace adl {

class TADLBaseSession;
class TADLDatabaseData;

class TADLBaseSequenceManager {
public:
  // databaseData gives new object ids; not owned.
  explicit TADLBaseSequenceManager(TADLDatabaseData* databaseData) : FDatabaseData(databaseData) {}

  TADLSequenceDefs& SequenceDefs() { return FSequenceDefs; }
  const TADLSequenceDefs& SequenceDefs() const { return FSequenceDefs; }

  // The sequence of that name, else a new one with a new object id.
  TADLSequenceDef& GetOrCreateSequenceDefByName(std::u16string_view sequenceName);
  // 30013 "Sequence #%d not found".
  TADLSequenceDef& GetSequenceDef(int32_t sequenceID) const;
  // The sequence's next value (30010 for an unknown id).
  int64_t GetNextVal(TADLBaseSession& session, int32_t sequenceID);
  // Registers a value the record already carries (12296 for an unknown id):
  // it becomes the sequence's last value when it lies beyond it in the
  // sequence's direction (Increment > 0: greater; else: smaller).
  int64_t GetNextVal(TADLBaseSession& session, int32_t sequenceID, int64_t value);
  // The session's last value of the sequence: 30011 for an unknown id,
  // 30012 when this session has none yet.
  int64_t GetLastVal(TADLBaseSession& session, int32_t sequenceID) const;
  // "$S_Autoinc$Table$Column" ("$S_Linked$..." otherwise); while taken,
  // that name followed by a random number below 65535.
  std::u16string GenerateSequenceName(bool isAutoinc, std::u16string_view columnName,
                                      std::u16string_view tableName) const;

private:
  TADLSequenceDef& FindSequenceDef(int32_t sequenceID, int32_t errorCode) const;

  TADLSequenceDefs FSequenceDefs;
  TADLDatabaseData* FDatabaseData;
};

}  // namespace adl
