// Definitions a table's cursors share until one of them edits its own.
//
// Most cursors only read their table's definitions, so a table keeps one
// read-only set (TADLSharedTableDefinitions) per state of its definitions,
// and each cursor list (TADLCopyOnWriteDefs) points at the set's list until
// the cursor asks for it writable: then the cursor gets a copy of its own,
// so that its change never shows in another cursor nor in the shared set.
//
// The shared lists are never written after they are built, so any thread
// may read them; the holders belong to their cursor (one thread at a time).
//
// An upper layer that turns the definitions into a form of its own (the
// dataset's field and index definitions) keeps that form with the set, so
// that it is built once per state of the definitions, not on every open.
//
// Tables whose definitions are equal may share one set's lists and derived
// form (SameListsAs): each then holds a set of its own stamps over them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"

namespace adl {

// What an upper layer derives from one set: read-only once built.
class TADLDerivedDefinitions {
public:
  virtual ~TADLDerivedDefinitions() = default;
};

// A table's definitions as a cursor opens with them: the stored fields with
// their offsets computed, the same fields as the visible list
// (FieldNoReference = position), the indexes and the constraints. Complete
// once built, and read-only from then on.
struct TADLSharedTableDefinitions : std::enable_shared_from_this<TADLSharedTableDefinitions> {
  std::shared_ptr<const TADLFieldDefs> FieldDefs;
  std::shared_ptr<const TADLFieldDefs> VisibleFieldDefs;
  std::shared_ptr<const TADLIndexDefs> IndexDefs;
  std::shared_ptr<const TADLConstraintDefs> ConstraintDefs;
  // The owners' stamps when the copies were taken (taken before copying).
  TADLDefinitionsStamp FieldStamp;
  TADLDefinitionsStamp IndexStamp;
  TADLDefinitionsStamp ConstraintStamp;

  // Copies of the three lists, laid out as above.
  static std::shared_ptr<TADLSharedTableDefinitions> Build(const TADLFieldDefs& fieldDefs,
                                                                 const TADLIndexDefs& indexDefs,
                                                                 const TADLConstraintDefs& constraintDefs);
  // A new set over this one's lists and derived form, without stamps.
  std::shared_ptr<TADLSharedTableDefinitions> SameListsAs() const;
  // Whether Build would make this set's lists of these, compared exactly;
  // only sets without constraints compare (false otherwise).
  bool BuiltOf(const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs,
               const TADLConstraintDefs& constraintDefs) const;

  // The upper layer's form of these definitions: build makes it on the first
  // ask (outside the lock; of two threads building at once, the first to
  // finish is kept). An exception from build leaves nothing kept.
  std::shared_ptr<const TADLDerivedDefinitions> Derived(
      const std::function<std::shared_ptr<const TADLDerivedDefinitions>()>& build) const;

private:
  // Shared by the sets over the same lists.
  struct TDerivedSlot {
    std::mutex Lock;
    std::shared_ptr<const TADLDerivedDefinitions> Form;
  };
  std::shared_ptr<TDerivedSlot> FDerived = std::make_shared<TDerivedSlot>();
};

// One of a cursor's definitions lists: shared read-only, or the cursor's
// own. Assignments counts Share and Own calls (not the copy Edit makes), so
// that a reader can tell whether the list was replaced since it looked.
template <typename TDefs>
class TADLCopyOnWriteDefs {
public:
  void Share(std::shared_ptr<const TDefs> defs) {
    FDefs = std::move(defs);
    FOwn = false;
    ++FAssignments;
  }
  void Own(std::unique_ptr<TDefs> defs) {
    FDefs = std::shared_ptr<const TDefs>(std::move(defs));
    FOwn = true;
    ++FAssignments;
  }
  void Reset() {
    FDefs.reset();
    FOwn = false;
    ++FAssignments;
  }
  const TDefs* Get() const { return FDefs.get(); }
  // The list for a reader that may outlive the cursor: only a shared list,
  // which never changes; nullptr for none or the cursor's own.
  std::shared_ptr<const TDefs> Shared() const { return FOwn ? nullptr : FDefs; }
  // The list writable: a shared one is copied first. nullptr when none.
  // copied (may be null) tells whether this call made the copy.
  TDefs* Edit(bool* copied = nullptr) {
    const bool copy = FDefs != nullptr && !FOwn;
    if (copy) {
      auto own = std::make_shared<TDefs>();
      own->Assign(*FDefs);
      FDefs = std::move(own);
      FOwn = true;
    }
    if (copied != nullptr) *copied = copy;
    // The list is the cursor's own object, created writable.
    return const_cast<TDefs*>(FDefs.get());
  }
  uint64_t Assignments() const { return FAssignments; }

private:
  std::shared_ptr<const TDefs> FDefs;
  bool FOwn = false;
  uint64_t FAssignments = 0;
};

}  // namespace adl
