/*
 * Base part of a table index: it checks the two owners it is given and keeps a private copy of the
 * definition, which creating or opening replaces.
 */
#include "engine/table/manager/index.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"

namespace adl {

TADLIndex::TADLIndex(TADLBaseIndexManager* aIndexManager, TADLIndexedTable* aTableData)
    : LIndexManager(aIndexManager), LTableData(aTableData) {
  if (aIndexManager == nullptr) throw EADLException(11881, msg::SNilPointer);
  if (aTableData == nullptr) throw EADLException(11882, msg::SNilPointer);
}

TADLIndex::~TADLIndex() = default;

void TADLIndex::KeepIndexDef(const TADLIndexDef& aIndexDef) {
  // The copy is completed before the old one is released, so aIndexDef may even be the object's
  // own current definition.
  auto copy = std::make_unique<TADLIndexDef>();
  copy->Assign(aIndexDef);
  FIndexDef = std::move(copy);
}

void TADLIndex::CreateIndex(TADLCursor&, TADLIndexDef& aIndexDef) { KeepIndexDef(aIndexDef); }

void TADLIndex::CreateIndex(int32_t, int32_t, TADLIndexDef& aIndexDef) { KeepIndexDef(aIndexDef); }

void TADLIndex::OpenIndex(const TADLIndexDef& aIndexDef) { KeepIndexDef(aIndexDef); }

}  // namespace adl
