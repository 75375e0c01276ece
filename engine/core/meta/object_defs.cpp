/*
 * Implements an ordered list that owns metadata definitions of differing kinds, finds them by name
 * hash or ObjectID, and copies, reads and writes them. The base load and save handle only the
 * count; a descendant follows them with LoadDefinitions or SaveDefinitions, or its own loop. New
 * items for loading and copying come from the virtual InternalAddCreated, so each list fills
 * itself with its own kind. Edits to membership or order move FChangeCount on, which tells holders
 * of looked-up positions or pointers to look again.
 */
#include "engine/core/meta/object_defs.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/text/name_hash.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// Bytes a stored definition takes at least: an empty name and its ObjectID.
constexpr int32_t MinStoredDefinitionSize = 8;

// Scans from the front, so the lowest position wins among equals. Each slot is dereferenced, so
// the list must hold no null pointers.
template <typename Pred>
int32_t FindDef(const std::vector<std::unique_ptr<TADLMetaObjectDef>>& defs, Pred pred) {
  auto it = std::find_if(defs.begin(), defs.end(), [&pred](const auto& def) { return pred(*def); });
  return it == defs.end() ? -1 : static_cast<int32_t>(it - defs.begin());
}

}  // namespace

void TADLMetaObjectDef::SetName(std::u16string_view name) {
  FName = name;
  // Lookups compare this hash, so it has to change together with the name.
  FNameCRC = GetNameHashW(name, true);
}

void TADLMetaObjectDef::Assign(const TADLMetaObjectDef& source) {
  // The source's hash is that of its name: copied, not worked out again.
  FName = source.FName;
  FNameCRC = source.FNameCRC;
  FObjectID = source.FObjectID;
}

void TADLMetaObjectDef::LoadFromStream(rtl::TStream& stream) {
  std::u16string name;
  LoadWideStringFromStream(name, stream, 10166);
  // Only the name is stored; SetName rebuilds the hash that lookups need.
  SetName(name);
  LoadScalarFromStream(FObjectID, stream, 10169);
}

void TADLMetaObjectDef::SaveToStream(rtl::TStream& stream) const {
  SaveWideStringToStream(FName, stream, 10164);
  SaveScalarToStream(FObjectID, stream, 10168);
}

void TADLMetaObjectDefs::SetDef(int32_t index, std::unique_ptr<TADLMetaObjectDef> def) {
  if (index < 0 || index >= GetCount()) rtl::RaiseRangeError();
  FDefsList[static_cast<std::size_t>(index)] = std::move(def);
  // Replacing counts as a change although the count of items stays the same: pointers to the old
  // definition are now dangling.
  ++FChangeCount;
}

TADLMetaObjectDef* TADLMetaObjectDefs::InternalAddCreated() {
  throw EADLException(30339, msg::SNotOverridden, {"InternalAddCreated", ClassName()});
}

void TADLMetaObjectDefs::LoadFromStream(rtl::TStream& stream) {
  Clear();
  // Reset first, so that a failed read of the count leaves 0 and not the number from an earlier
  // load.
  FLoadedItemCount = 0;
  FLoadedItemCount = LoadCountFromStream(stream, MinStoredDefinitionSize, 10159);
}

void TADLMetaObjectDefs::SaveToStream(rtl::TStream& stream) const {
  SaveScalarToStream(GetCount(), stream, 10158);
}

void TADLMetaObjectDefs::LoadDefinitions(rtl::TStream& stream) {
  // Each item joins the list before it is read, so a failed read leaves it there, partly filled,
  // as the last one.
  for (int32_t i = 0; i < FLoadedItemCount; ++i) InternalAddCreated()->LoadFromStream(stream);
}

void TADLMetaObjectDefs::SaveDefinitions(rtl::TStream& stream) const {
  for (const auto& def : FDefsList) def->SaveToStream(stream);
}

void TADLMetaObjectDefs::Assign(const TADLMetaObjectDefs& source) {
  Clear();
  FDefsList.reserve(source.FDefsList.size());
  for (const auto& def : source.FDefsList) {
    // Checks the copies made so far by hash alone, before the new item is added; afterwards the
    // item would be found as its own duplicate.
    if (GetDefNumberByCRC(def->NameCRC()) >= 0)
      throw EADLException(10424, msg::SDuplicateFieldName, {def->Name()});
    InternalAddCreated()->Assign(*def);
  }
}

int32_t TADLMetaObjectDefs::Add(std::unique_ptr<TADLMetaObjectDef> def) {
  FDefsList.push_back(std::move(def));
  ++FChangeCount;
  return GetCount() - 1;
}

void TADLMetaObjectDefs::Insert(int32_t index, std::unique_ptr<TADLMetaObjectDef> def) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount()) rtl::RaiseRangeError();
  FDefsList.insert(FDefsList.begin() + index, std::move(def));
  ++FChangeCount;
}

void TADLMetaObjectDefs::Delete(int32_t index) {
  if (index < 0 || index >= GetCount()) rtl::RaiseRangeError();
  FDefsList.erase(FDefsList.begin() + index);
  ++FChangeCount;
}

void TADLMetaObjectDefs::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex < 0 || curIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount()) rtl::RaiseRangeError();
  auto def = std::move(FDefsList[static_cast<std::size_t>(curIndex)]);
  FDefsList.erase(FDefsList.begin() + curIndex);
  // newIndex is the position after the removal: moving 0 to 2 in A, B, C, D gives B, C, D and then
  // B, C, A, D.
  FDefsList.insert(FDefsList.begin() + newIndex, std::move(def));
  ++FChangeCount;
}

void TADLMetaObjectDefs::Clear() {
  // Clearing an empty list changes nothing, so it is not counted as a change.
  if (FDefsList.empty()) return;
  FDefsList.clear();
  ++FChangeCount;
}

int32_t TADLMetaObjectDefs::GetDefNumberByName(std::u16string_view name) const {
  // The hash is taken once here and not once per definition.
  return GetDefNumberByName(name, GetNameHashW(name, true));
}

int32_t TADLMetaObjectDefs::GetDefNumberByName(std::u16string_view name, uint32_t nameCRC) const {
  return FindDef(FDefsList,
                 [&](const TADLMetaObjectDef& def) { return IsSameName(nameCRC, name, def.NameCRC(), def.Name()); });
}

int32_t TADLMetaObjectDefs::GetDefNumberByCRC(uint32_t nameCRC) const {
  return FindDef(FDefsList, [nameCRC](const TADLMetaObjectDef& def) { return def.NameCRC() == nameCRC; });
}

int32_t TADLMetaObjectDefs::GetDefNumberByObjectId(int32_t objectID) const {
  // Definitions without an id yet hold -1, so a search for -1 finds the first of those.
  return FindDef(FDefsList, [objectID](const TADLMetaObjectDef& def) { return def.ObjectID() == objectID; });
}

TADLMetaObjectDef* TADLMetaObjectDefs::GetDefByName(std::u16string_view name) const {
  const int32_t i = GetDefNumberByName(name);
  // The list keeps ownership; the pointer lasts until the definition is deleted, replaced or
  // cleared.
  return i < 0 ? nullptr : FDefsList[static_cast<std::size_t>(i)].get();
}

TADLMetaObjectDef* TADLMetaObjectDefs::GetDefByObjectId(int32_t objectID) const {
  const int32_t i = GetDefNumberByObjectId(objectID);
  return i < 0 ? nullptr : FDefsList[static_cast<std::size_t>(i)].get();
}

}  // namespace adl
