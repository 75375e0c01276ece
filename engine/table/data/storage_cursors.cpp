/*
 * Looks the cursor service up in the registry on every call and keeps no pointer, so callers get a
 * reference or an exception.
 */
#include "engine/table/data/storage_cursors.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/services/registry.h"

namespace adl {

TADLStorageCursors& StorageCursors() {
  TADLStorageCursors* service = TADLServices::Find<TADLStorageCursors>();
  if (service == nullptr) throw EADLException(20080, msg::SNilPointer);
  return *service;
}

}  // namespace adl
