/*
 * Reads a catalogue header from its stored bytes and gets new catalogues from whichever factory is
 * registered as a service.
 */
#include "engine/table/database/stored_function_catalog.h"

#include "engine/core/services/registry.h"

namespace adl {

void TADLSFMHeader::ReadFields(rtl::TByteReader& reader) {
  // Same order as WriteFields: bytes 0-3 Count, 4-7 State.
  Count = reader.Read<int32_t>();
  State = reader.Read<uint32_t>();
}

std::unique_ptr<TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(TADLDatabaseData& databaseData) {
  const TADLStoredFunctionCatalogFactory* factory = TADLServices::Find<TADLStoredFunctionCatalogFactory>();
  return factory != nullptr ? factory->CreateStoredFunctionCatalog(databaseData) : nullptr;
}

}  // namespace adl
