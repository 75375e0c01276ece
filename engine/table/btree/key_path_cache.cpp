/*
 * Keeps one index position per session in a list searched by session number. GetKeyPath must come
 * before SetKeyPath, as it creates the item that the latter fills. FHoldsPaths may stay true after
 * GetKeyPath empties a path, which only costs a needless clear.
 */
#include "engine/table/btree/key_path_cache.h"

#include <algorithm>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

TADLKeyPathCache::TItem* TADLKeyPathCache::Find(int32_t sessionID) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const TItem& item) { return item.SessionID == sessionID; });
  return it == FItems.end() ? nullptr : &*it;
}

TADLKeyPath TADLKeyPathCache::GetKeyPath(int32_t sessionID, const TADLRecordID& recordID, bool clear) {
  TItem* item = Find(sessionID);
  if (item == nullptr) {
    FItems.push_back({sessionID, recordID, {}, {}});
    return {};
  }
  // Only the path goes; the item keeps its old record and key until SetKeyPath replaces them.
  if (clear || !(item->RecordID == recordID)) item->KeyPath.Clear();
  return item->KeyPath;
}

TADLKeyPathCache::TItem* TADLKeyPathCache::FindKeyPath(int32_t sessionID, const TADLRecordID& recordID) {
  TItem* item = Find(sessionID);
  return item != nullptr && item->RecordID == recordID && item->KeyPath.Count() > 0 ? item : nullptr;
}

void TADLKeyPathCache::SetKeyPath(int32_t sessionID, const TADLRecordID& recordID, const TADLKeyPath& keyPath,
                                  std::span<const uint8_t> key) {
  TItem* item = Find(sessionID);
  if (item == nullptr)
    throw EADLException(11630, msg::SKeyPathNotFound,
                        {sessionID, recordID.PageNo, static_cast<int32_t>(recordID.PageItemNo), Count()});
  item->RecordID = recordID;
  item->KeyPath.Assign(keyPath);
  item->Key.assign(key.begin(), key.end());
  // Only ever raised here, since storing an empty path says nothing about other sessions' items.
  if (keyPath.Count() > 0) FHoldsPaths.store(true, std::memory_order_release);
}

const std::vector<uint8_t>* TADLKeyPathCache::KeyOf(int32_t sessionID, const TADLRecordID& recordID) {
  const TItem* item = Find(sessionID);
  // Does not ask for a path, so the key is still found after Clear(-1).
  return item != nullptr && item->RecordID == recordID && !item->Key.empty() ? &item->Key : nullptr;
}

void TADLKeyPathCache::Clear(int32_t sessionID) {
  if (sessionID == -1)
    for (TItem& item : FItems) item.KeyPath.Clear();
  else
    std::erase_if(FItems, [&](const TItem& item) { return item.SessionID == sessionID; });
  // Other sessions may still hold paths after one is forgotten, so the flag is worked out from all
  // remaining items.
  const bool holds = std::any_of(FItems.begin(), FItems.end(), [](const TItem& item) { return item.KeyPath.Count() > 0; });
  FHoldsPaths.store(holds, std::memory_order_release);
}

}  // namespace adl
