#include "engine/core/session/sql_processor.h"

namespace adl {

TADLCursor* TADLSQLProcessor::OpenQuery(TADLWideStringList* /*tableNames*/) {
  FParamsChanged = false;
  if (FSQLParams.Count() > 0) {
    const uint32_t hash = FSQLParams.GetHashValue();
    if (!FNeverOpened && hash != FParamsHash) UpdateParams();
    FParamsHash = hash;
  }
  FRowsAffected = 0;
  return nullptr;
}

}  // namespace adl
