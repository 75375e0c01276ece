// TADLPartnerCursor: a storage cursor that the constraint checks, the key
// actions and the foreign-key DDL open on a related table (the referenced
// table of a foreign key, the referencing table of a key action), made
// through the storage-cursor service. Read-only, on its first position,
// with a current record buffer of its own.
//
// Owns the cursor; closing and freeing it after the work is done never
// raises (a failure there is of no use to the caller any more).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace adl {

class TADLBaseSession;
class TADLConstraintDefForeignKeyAction;
class TADLCursor;
class TADLTableData;

// The table data an open storage cursor reads (20080 for none).
TADLTableData& StorageTableData(const TADLCursor& cursor);

class TADLPartnerCursor {
public:
  TADLPartnerCursor() = default;
  ~TADLPartnerCursor();
  TADLPartnerCursor(TADLPartnerCursor&& other) noexcept;
  TADLPartnerCursor& operator=(TADLPartnerCursor&& other) noexcept;

  // The table constraintDef.ReferencedTableName() with the session,
  // in-memory and design-mode flags of cursor.
  static TADLPartnerCursor Open(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef,
                                bool exclusive, bool skipTableExistsCheck);
  // The same for a session, out of design mode.
  static TADLPartnerCursor OpenForSession(TADLBaseSession& session, bool inMemory,
                                          const TADLConstraintDefForeignKeyAction& constraintDef, bool exclusive,
                                          bool skipTableExistsCheck);

  bool IsOpen() const { return FCursor != nullptr; }
  TADLCursor& Cursor() const { return *FCursor; }
  // The table data the cursor reads, found once while it stays open.
  TADLTableData& TableData() const;
  // Frees the record buffer and closes the table; nothing when closed.
  void Close();

private:
  static TADLPartnerCursor OpenNamed(TADLBaseSession* session, bool inMemory, bool designMode,
                                     std::u16string_view tableName, bool exclusive, bool skipTableExistsCheck);
  void CloseQuietly() noexcept;

  std::unique_ptr<TADLCursor> FCursor;
  uint8_t* FRecordBuffer = nullptr;
  mutable TADLTableData* FTableData = nullptr;
};

// The partner cursors that one statement's key actions open on the
// referencing tables, one per key action, kept open from one record of the
// statement to the next and closed with the statement. A statement runs
// under its table's write lock and changes no definitions, so a partner
// stays valid for its whole run.
class TADLPartnerCursors {
public:
  // The partner of cursor for constraintDef, opened at the first ask.
  TADLPartnerCursor& Get(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef);

private:
  std::vector<std::pair<const TADLConstraintDefForeignKeyAction*, TADLPartnerCursor>> FPartners;
};

}  // namespace adl
