// TADLBaseConstraintManager: a table's constraint definitions, tied to the
// table's fields and indexes by object id (so that renames leave them
// valid), with automatic names for the unnamed ones.
//
// Empty tells the table data to skip the record checks: true at creation,
// recomputed by LinkObjectIds and DeleteConstraintForIndexID, cleared by a
// load that read something, by AddConstraintFromIndex and by a new foreign
// key.
// Owned by the table data, which it reads its field and index definitions
// from; locks nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/record/record_id.h"

namespace rtl {
class TStream;
}

namespace adl {

class TADLCursor;
class TADLTableData;

class TADLIndexDef;

// The constraint a primary or unique index stands for, added to
// constraintDefs named and with columns as the index; nullptr (nothing
// added) for any other index.
TADLConstraintDefUnique* IndexDefToConstraintDef(const TADLIndexDef& indexDef, TADLConstraintDefs& constraintDefs);

class TADLBaseConstraintManager {
public:
  // tableData is not owned.
  explicit TADLBaseConstraintManager(TADLTableData* tableData) : FTableData(tableData) {}
  virtual ~TADLBaseConstraintManager() = default;
  TADLBaseConstraintManager(const TADLBaseConstraintManager&) = delete;
  TADLBaseConstraintManager& operator=(const TADLBaseConstraintManager&) = delete;

  // The definitions' stored form.
  virtual void LoadFromStream(rtl::TStream& stream);
  virtual void SaveToStream(rtl::TStream& stream);

  // Resolves the field and index names of a definition into object ids:
  // primary key / unique 30325 / 30326 for a missing index, 30331 / 30332
  // for a missing field; foreign key 11419; not null and check 30027. The
  // action side of a foreign key names the other table's fields: nothing.
  void LinkObjectId(TADLConstraintDef& constraintDef);
  // Every definition, in order; then Empty when there is none.
  void LinkObjectIds();
  // Names every unnamed definition: "$C_NotNull$" or "$C_Check$" and the
  // column, "FOREIGN_KEY_" and a unique suffix for both sides of a foreign
  // key; while taken, that name followed by a random number below 65535.
  // An unnamed primary key or unique constraint raises 30038.
  void FillConstraintAutoNames();

  // The checks of a record about to be inserted (toInsert) or updated (old
  // values in oldRecordBuffer), definition by definition in list order;
  // the first violation raises. Foreign keys are passed over with
  // skipFKCheck.
  void CheckConstraints(TADLCursor& cursor, int32_t sessionID, uint8_t* newRecordBuffer, uint8_t* oldRecordBuffer,
                        bool toInsert, const TADLRecordID& currentRecordID, bool skipFKCheck);

  // The primary-key or unique constraint of a new primary or unique index,
  // with a new object id, linked; nullptr for another index.
  TADLConstraintDef* AddConstraintFromIndex(const TADLIndexDef& indexDef);
  // Drops the first primary-key or unique constraint of that index.
  void DeleteConstraintForIndexID(int32_t indexObjectID);
  // The action side of a foreign key of table referencedTableName: named
  // after the key with "_Action" (a unique name when taken), a copy of the
  // key's columns, actions and match type.
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(const TADLConstraintDefForeignKey& constraintDef,
                                                         std::u16string_view referencedTableName,
                                                         int32_t referencedTableObjectID);

  // The writable list counts as changed (DefinitionsStamp); a reader takes
  // ConstraintDefs, so that the cursors' copies of unchanged definitions
  // hold.
  TADLConstraintDefs& EditConstraintDefs() {
    FDefinitionsStamp.NoteChange();
    return FConstraintDefs;
  }
  const TADLConstraintDefs& ConstraintDefs() const { return FConstraintDefs; }
  // Moves on with every change of the definitions, so that a cursor's copy
  // is taken again only when they changed.
  const TADLDefinitionsStamp& DefinitionsStamp() const { return FDefinitionsStamp; }
  bool Empty() const { return FEmpty; }
  void SetEmpty(bool value) { FEmpty = value; }

private:
  // A CHECK constraint's bounds against its field in the record.
  static void CheckRange(const TADLConstraintDefCheck& check, const TADLRecordView& record);

  TADLConstraintDefs FConstraintDefs;
  TADLDefinitionsStamp FDefinitionsStamp = TADLDefinitionsStamp::ForNewOwner();
  TADLTableData* FTableData;
  bool FEmpty = true;
};

}  // namespace adl
