/*
 * Hands out sequence values and records them in two places: the table's sequence definition and
 * the calling session, under the sequence's name. Both forms of GetNextVal write to the session,
 * and GetLastVal reads only from there, so it is unaffected by values that other sessions have
 * drawn since.
 */
#include "engine/table/manager/sequence_manager.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/table/database/database_data.h"
#include "rtl/base/system.h"
#include "rtl/text/number_text.h"

namespace adl {

TADLSequenceDef& TADLBaseSequenceManager::GetOrCreateSequenceDefByName(std::u16string_view sequenceName) {
  if (TADLSequenceDef* def = FSequenceDefs.GetSequenceDefByName(sequenceName)) return *def;
  TADLSequenceDef* def = FSequenceDefs.AddCreated();
  def->SetName(sequenceName);
  def->SetObjectID(FDatabaseData->GetNewObjectId());
  return *def;
}

// Each caller passes its own error code, which thus tells the operation that met the unknown id.
TADLSequenceDef& TADLBaseSequenceManager::FindSequenceDef(int32_t sequenceID, int32_t errorCode) const {
  TADLSequenceDef* def = FSequenceDefs.GetDefByObjectId(sequenceID);
  if (def == nullptr) throw EADLException(errorCode, msg::SSequenceNotFound, {sequenceID});
  return *def;
}

TADLSequenceDef& TADLBaseSequenceManager::GetSequenceDef(int32_t sequenceID) const {
  return FindSequenceDef(sequenceID, 30013);
}

int64_t TADLBaseSequenceManager::GetNextVal(TADLBaseSession& session, int32_t sequenceID) {
  TADLSequenceDef& def = FindSequenceDef(sequenceID, 30010);
  int64_t value = def.GetNextVal();
  session.SetSequenceValue(def.Name(), value);
  return value;
}

int64_t TADLBaseSequenceManager::GetNextVal(TADLBaseSession& session, int32_t sequenceID, int64_t value) {
  TADLSequenceDef& def = FindSequenceDef(sequenceID, 12296);
  // With Increment 1 and a last value of 10, 15 moves the sequence to 15, while 7 or 10 leaves it
  // alone. The session records the value in either case.
  bool beyond = def.Increment() > 0 ? value > def.LastValue() : value < def.LastValue();
  if (beyond) def.SetLastValue(value);
  session.SetSequenceValue(def.Name(), value);
  return value;
}

int64_t TADLBaseSequenceManager::GetLastVal(TADLBaseSession& session, int32_t sequenceID) const {
  const TADLSequenceDef& def = FindSequenceDef(sequenceID, 30011);
  // The cast gives nullptr both for a missing object and for one of another type, so both end in
  // 30012.
  auto* lastValue = dynamic_cast<TADLSessionNamedObjectSequenceValue*>(session.GetNamedObject(def.Name()));
  if (lastValue == nullptr) throw EADLException(30012, msg::SNoSequenceLastValue, {def.Name()});
  return lastValue->Value();
}

std::u16string TADLBaseSequenceManager::GenerateSequenceName(bool isAutoinc, std::u16string_view columnName,
                                                             std::u16string_view tableName) const {
  std::u16string baseName = u"$";
  baseName += isAutoinc ? u"S_Autoinc" : u"S_Linked";
  baseName += u"$";
  baseName += tableName;
  baseName += u"$";
  baseName += columnName;
  // Each retry appends its number to baseName, not to the previous try, so the digits do not pile
  // up.
  std::u16string name = baseName;
  while (FSequenceDefs.GetSequenceDefByName(name) != nullptr) name = baseName + rtl::IntToStr(rtl::Random(65535));
  return name;
}

}  // namespace adl
