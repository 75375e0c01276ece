// TADLBaseFieldManager: a table's field definitions, their stored form, and
// the filling of autoincrement fields of a record about to be inserted.
//
// Owned by the table data; locks nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/cursor/shared_definitions.h"
#include "engine/core/meta/field_defs.h"

namespace rtl {
class TStream;
}

namespace adl {

class TADLBaseSequenceManager;
class TADLBaseSession;
class TADLTableData;

class TADLBaseFieldManager {
public:
  // Neither is owned. EngineVersion 16.0. The definitions are empty, or
  // shared: fieldDefs, laid out already, held read-only instead of a copy
  // (another table's definitions set of the same shape has them). An edit
  // copies a shared list first; pointers into it stay good while the
  // manager lives.
  TADLBaseFieldManager(TADLTableData* tableData, TADLBaseSequenceManager* sequenceManager,
                       std::shared_ptr<const TADLFieldDefs> sharedFieldDefs = nullptr);
  virtual ~TADLBaseFieldManager() = default;
  TADLBaseFieldManager(const TADLBaseFieldManager&) = delete;
  TADLBaseFieldManager& operator=(const TADLBaseFieldManager&) = delete;

  // The definitions' stored form under EngineVersion; nothing else.
  virtual void LoadFromStream(rtl::TStream& stream);
  virtual void SaveToStream(rtl::TStream& stream);

  // For every autoincrement field: a NULL value gets the sequence's next
  // value; a value the record carries is registered with the sequence
  // (sign-extended for signed storage types). The value is written back
  // and the field is no longer NULL. recordBuffer follows FieldDefs'
  // layout.
  void ApplyAutoIncValuesToRecordBuffer(TADLBaseSession& session, std::span<uint8_t> recordBuffer);

  // The writable list counts as an edit (DefinitionsStamp), so that the
  // cursors' shared copies are taken again; readers use FieldDefs. A
  // shared list is copied first.
  TADLFieldDefs& EditFieldDefs() {
    FDefinitionsStamp.NoteChange();
    return *FFieldDefs.Edit();
  }
  const TADLFieldDefs& FieldDefs() const { return *FFieldDefs.Get(); }
  const TADLDefinitionsStamp& DefinitionsStamp() const { return FDefinitionsStamp; }
  TADLTableData* TableData() const { return FTableData; }
  double EngineVersion() const { return FEngineVersion; }
  void SetEngineVersion(double value) { FEngineVersion = value; }

private:
  TADLCopyOnWriteDefs<TADLFieldDefs> FFieldDefs;
  // The shared list given, held: the indexes' key layouts point into it.
  std::shared_ptr<const TADLFieldDefs> FSharedFieldDefs;
  TADLDefinitionsStamp FDefinitionsStamp = TADLDefinitionsStamp::ForNewOwner();
  TADLTableData* FTableData;
  TADLBaseSequenceManager* FSequenceManager;
  double FEngineVersion = 16.0;
};

}  // namespace adl
