// TADLKeyPathCache: per session, the position in one index of the record
// that the session's cursor reached last, so that the next step along the
// index needs no search from the root, and the key it found there. Once
// the index's pages may have changed under a path (a change of this
// process, another process's commit), the paths go and the keys stay: the
// next step starts from the key, also when the record itself has gone or
// its place was given to another record.
//
// At most one item per session. Not synchronised: the index that owns it
// serialises every call with its own lock, but for HoldsPaths.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/record/record_id.h"
#include "engine/table/btree/key_path.h"

namespace adl {

class TADLKeyPathCache {
public:
  // A copy of the session's cached path; a session without an item gets
  // one for recordID with an empty path. The cached path is emptied first
  // when clear is set or it belongs to another record.
  TADLKeyPath GetKeyPath(int32_t sessionID, const TADLRecordID& recordID, bool clear);
  // One session's place: its record, the path there (empty once dropped)
  // and the key found there.
  struct TItem {
    int32_t SessionID = -1;
    TADLRecordID RecordID;
    TADLKeyPath KeyPath;
    std::vector<uint8_t> Key;
  };
  // The session's item when it is of recordID and holds a path, for a step
  // that moves it in place (keeping a path); nullptr otherwise. Valid until
  // the next call that adds or forgets items.
  TItem* FindKeyPath(int32_t sessionID, const TADLRecordID& recordID);
  // The session's item takes recordID, a copy of keyPath and of the key
  // found there; 11630 for a session without an item.
  void SetKeyPath(int32_t sessionID, const TADLRecordID& recordID, const TADLKeyPath& keyPath,
                  std::span<const uint8_t> key);
  // The key the session found at recordID; nullptr when its item is of
  // another record or has none.
  const std::vector<uint8_t>* KeyOf(int32_t sessionID, const TADLRecordID& recordID);
  // Forgets the session's item; -1: every item's path, the keys staying.
  void Clear(int32_t sessionID);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // False only while no item holds a path, so that clearing every path
  // would change nothing. Read without the owner's lock: a path set after
  // the test is one set after the clear it spares, as it could be anyway.
  bool HoldsPaths() const { return FHoldsPaths.load(std::memory_order_acquire); }

private:
  TItem* Find(int32_t sessionID);

  std::vector<TItem> FItems;
  std::atomic<bool> FHoldsPaths{false};
};

}  // namespace adl
