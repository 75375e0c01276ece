/*
 * Supplies the defaults for stores that do not override these operations: updates and deletions
 * report false, and streams and arguments stay untouched.
 */
#include "engine/table/manager/record_manager.h"

namespace adl {

bool TADLBaseRecordManager::UpdateRecord(uint8_t*, const TADLRecordID&, int32_t) { return false; }

bool TADLBaseRecordManager::DeleteRecord(const TADLRecordID&, int32_t) { return false; }

void TADLBaseRecordManager::LoadFromStream(TADLStream&) {}

void TADLBaseRecordManager::SaveToStream(TADLStream&) {}

void TADLBaseRecordManager::AddLoadedRecord(uint8_t*, int32_t&) {}

}  // namespace adl
