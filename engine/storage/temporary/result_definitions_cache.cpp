/*
 * Finds a kept definitions set by comparing lists under the mutex, with the vector ordered by last
 * use. On a miss, Take builds the set outside the lock, puts a sibling over the same lists in
 * front and drops the last one when the cache is full. KeptFieldDefs only looks and leaves the
 * order alone.
 */
#include "engine/storage/temporary/result_definitions_cache.h"

#include <algorithm>
#include <utility>

namespace adl {

std::shared_ptr<TADLSharedTableDefinitions> TADLResultDefinitionsCache::Take(const TADLFieldDefs& fieldDefs,
                                                                             const TADLIndexDefs& indexDefs,
                                                                             const TADLConstraintDefs& constraintDefs) {
  {
    std::lock_guard lock(FMutex);
    const auto found = std::find_if(FSets.begin(), FSets.end(), [&](const auto& set) {
      return set->BuiltOf(fieldDefs, indexDefs, constraintDefs);
    });
    if (found != FSets.end()) {
      // Moves the found set to the front and keeps the order of the others: A B C with C found
      // becomes C A B.
      std::rotate(FSets.begin(), found, found + 1);
      return FSets.front()->SameListsAs();
    }
  }
  // Built without the lock, so two threads that miss on the same shape may each insert a set.
  std::shared_ptr<TADLSharedTableDefinitions> built =
      TADLSharedTableDefinitions::Build(fieldDefs, indexDefs, constraintDefs);
  // A set with constraints is never found: not worth keeping.
  if (constraintDefs.Count() > 0) return built;
  // The caller stamps built, so the cache keeps a separate set over the same lists.
  std::shared_ptr<const TADLSharedTableDefinitions> kept = built->SameListsAs();
  // Declared before the lock, so it is destroyed after the mutex is released and freeing an old
  // set holds up no other thread.
  std::shared_ptr<const TADLSharedTableDefinitions> dropped;
  std::lock_guard lock(FMutex);
  if (FSets.size() == MaxSets) {
    dropped = std::move(FSets.back());
    FSets.pop_back();
  }
  FSets.insert(FSets.begin(), std::move(kept));
  return built;
}

std::shared_ptr<const TADLFieldDefs> TADLResultDefinitionsCache::KeptFieldDefs(const TADLFieldDefs& fieldDefs) {
  std::lock_guard lock(FMutex);
  const auto found =
      std::find_if(FSets.begin(), FSets.end(), [&](const auto& set) { return set->FieldDefs->SameAs(fieldDefs); });
  return found != FSets.end() ? (*found)->FieldDefs : nullptr;
}

}  // namespace adl
