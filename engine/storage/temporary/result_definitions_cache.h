// TADLResultDefinitionsCache: the shared definitions sets of recent
// temporary tables, kept by the temporary database, so that a result of an
// earlier one's shape shares that set's lists and the form the dataset
// converted them into (TADLSharedTableDefinitions::SameListsAs) instead of
// copying and converting its own.
//
// A set is found by comparing its lists exactly (BuiltOf), not by a hash;
// equal lists need equal object ids, which a temporary table numbers
// itself. Sets are read-only once built: a table whose definitions change
// builds a new set, and the kept ones stay as they were. The MaxSets sets
// found or kept last are kept.
//
// Thread-safe: the sessions of the process share the temporary database.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/cursor/shared_definitions.h"

namespace adl {

class TADLResultDefinitionsCache {
public:
  inline static constexpr std::size_t MaxSets = 8;

  // A new set over a kept set's lists when one is what Build would make of
  // these lists; otherwise the set Build makes, whose lists are kept unless
  // it has constraints (never compared). The caller stamps the set it gets.
  std::shared_ptr<TADLSharedTableDefinitions> Take(const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs,
                                                   const TADLConstraintDefs& constraintDefs);

  // The fields list of a kept set equal to fieldDefs (laid out), for a new
  // table's field manager to share; nullptr when none. The set is found
  // again by Take, cheaply, as its list is then the table's own.
  std::shared_ptr<const TADLFieldDefs> KeptFieldDefs(const TADLFieldDefs& fieldDefs);

private:
  std::mutex FMutex;
  // The last found or kept first. Never stamped.
  std::vector<std::shared_ptr<const TADLSharedTableDefinitions>> FSets;
};

}  // namespace adl
