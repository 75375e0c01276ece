/*
 * Opens a read-only cursor on the table that a foreign key constraint refers to and keeps it
 * together with its record buffer. Open and OpenForSession only gather the settings; OpenNamed
 * does the work and hands back an owner whose destructor closes the table. TADLPartnerCursors
 * keeps these owners by constraint definition, so that a further request for the same definition
 * reuses the open cursor.
 */
#include "engine/table/data/partner_cursor.h"

#include <exception>
#include <utility>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/table/data/storage_cursors.h"
#include "engine/table/data/table_data.h"
#include "rtl/base/assert.h"

namespace adl {

TADLPartnerCursor::~TADLPartnerCursor() { CloseQuietly(); }

// The moved-from object is left without a cursor, so its destructor closes nothing and the buffer
// is freed once.
TADLPartnerCursor::TADLPartnerCursor(TADLPartnerCursor&& other) noexcept
    : FCursor(std::move(other.FCursor)),
      FRecordBuffer(std::exchange(other.FRecordBuffer, nullptr)),
      FTableData(std::exchange(other.FTableData, nullptr)) {}

TADLPartnerCursor& TADLPartnerCursor::operator=(TADLPartnerCursor&& other) noexcept {
  if (this != &other) {
    // Overwriting FCursor alone would skip CloseTable and the freeing of the buffer. The self test
    // above keeps an assignment to itself from closing the cursor it should keep.
    CloseQuietly();
    FCursor = std::move(other.FCursor);
    FRecordBuffer = std::exchange(other.FRecordBuffer, nullptr);
    FTableData = std::exchange(other.FTableData, nullptr);
  }
  return *this;
}

TADLPartnerCursor TADLPartnerCursor::Open(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef,
                                          bool exclusive, bool skipTableExistsCheck) {
  return OpenNamed(cursor.Session(), cursor.Flags().InMemory, cursor.Flags().IsDesignMode,
                   constraintDef.ReferencedTableName(), exclusive, skipTableExistsCheck);
}

TADLPartnerCursor TADLPartnerCursor::OpenForSession(TADLBaseSession& session, bool inMemory,
                                                    const TADLConstraintDefForeignKeyAction& constraintDef,
                                                    bool exclusive, bool skipTableExistsCheck) {
  return OpenNamed(&session, inMemory, false, constraintDef.ReferencedTableName(), exclusive, skipTableExistsCheck);
}

TADLPartnerCursor TADLPartnerCursor::OpenNamed(TADLBaseSession* session, bool inMemory, bool designMode,
                                               std::u16string_view tableName, bool exclusive,
                                               bool skipTableExistsCheck) {
  TADLPartnerCursor partner;
  partner.FCursor = StorageCursors().CreateCursor(session, inMemory, tableName);
  TADLCursorFlags& flags = partner.FCursor->Flags();
  flags.InMemory = inMemory;
  flags.IsDesignMode = designMode;
  flags.Exclusive = exclusive;
  flags.SkipTableExistsCheck = skipTableExistsCheck;
  flags.ReadOnly = true;
  // The local partner already owns the cursor, so an exception from here on still closes it
  // through the destructor.
  partner.FCursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  partner.FCursor->InternalInitFieldDefs();
  partner.FCursor->InternalFirst();
  partner.FRecordBuffer = partner.FCursor->AllocateRecordBuffer();
  partner.FCursor->SetCurrentRecordBuffer(partner.FRecordBuffer);
  return partner;
}

TADLTableData& StorageTableData(const TADLCursor& cursor) {
  // The cast yields null for a missing table data as well as for one of another type; both raise
  // 20080.
  auto* table = dynamic_cast<TADLTableData*>(StorageCursors().TableData(cursor));
  if (table == nullptr) throw EADLException(20080, msg::SNilPointer);
  return *table;
}

TADLTableData& TADLPartnerCursor::TableData() const {
  // Looked up on first use and then kept until Close or a move resets it; the partner must hold a
  // cursor.
  if (FTableData == nullptr) FTableData = &StorageTableData(*FCursor);
  return *FTableData;
}

void TADLPartnerCursor::Close() {
  if (!FCursor) return;
  FTableData = nullptr;
  // Taken out of the member first: if a later step throws, the cursor is still destroyed, and a
  // second Close finds nothing to do.
  std::unique_ptr<TADLCursor> cursor = std::move(FCursor);
  if (FRecordBuffer != nullptr) {
    // Detached before it is freed, so that the cursor never points at a released buffer.
    cursor->SetCurrentRecordBuffer(nullptr);
    cursor->FreeRecordBuffer(FRecordBuffer);
  }
  cursor->CloseTable();
}

TADLPartnerCursor& TADLPartnerCursors::Get(TADLCursor& cursor,
                                            const TADLConstraintDefForeignKeyAction& constraintDef) {
  // Definitions are compared by address, so two definitions that refer to the same table get a
  // cursor each.
  for (auto& [def, partner] : FPartners)
    if (def == &constraintDef) return partner;
  FPartners.emplace_back(&constraintDef, TADLPartnerCursor::Open(cursor, constraintDef, false, false));
  return FPartners.back().second;
}

// Serves the destructor and the noexcept move assignment, where an escaping exception would end
// the program; call Close directly to learn of a failure.
void TADLPartnerCursor::CloseQuietly() noexcept {
  try {
    Close();
  } catch (const std::exception&) {
    // The work on the related table is done; its cursor goes regardless.
  }
}

}  // namespace adl
