/*
 * Copies a table's definitions into a set that cursors can share, compares a set with other
 * definitions, and keeps one derived form for the sets over the same lists. Build fills a set from
 * fresh copies, while SameListsAs makes another set that points at the same lists and slot.
 * Derived fills that slot on demand under its lock.
 */
#include "engine/core/cursor/shared_definitions.h"

namespace adl {

std::shared_ptr<TADLSharedTableDefinitions> TADLSharedTableDefinitions::Build(
    const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs, const TADLConstraintDefs& constraintDefs) {
  auto fields = std::make_shared<TADLFieldDefs>();
  fields->Assign(fieldDefs);
  fields->RecalcFieldOffsets();
  auto visible = std::make_shared<TADLFieldDefs>();
  // Copied after the offsets are recalculated, so the visible list starts from the same layout;
  // with three fields the references become 0, 1 and 2.
  visible->Assign(*fields);
  for (int32_t i = 0; i < visible->Count(); ++i) visible->GetDef(i)->SetFieldNoReference(i);
  auto indexes = std::make_shared<TADLIndexDefs>();
  indexes->Assign(indexDefs);
  auto constraints = std::make_shared<TADLConstraintDefs>();
  constraints->Assign(constraintDefs);
  auto definitions = std::make_shared<TADLSharedTableDefinitions>();
  definitions->FieldDefs = std::move(fields);
  definitions->VisibleFieldDefs = std::move(visible);
  definitions->IndexDefs = std::move(indexes);
  definitions->ConstraintDefs = std::move(constraints);
  return definitions;
}

std::shared_ptr<TADLSharedTableDefinitions> TADLSharedTableDefinitions::SameListsAs() const {
  auto definitions = std::make_shared<TADLSharedTableDefinitions>();
  definitions->FieldDefs = FieldDefs;
  definitions->VisibleFieldDefs = VisibleFieldDefs;
  definitions->IndexDefs = IndexDefs;
  definitions->ConstraintDefs = ConstraintDefs;
  // The slot itself is shared, not its present content: a form built later through either set
  // serves both.
  definitions->FDerived = FDerived;
  return definitions;
}

bool TADLSharedTableDefinitions::BuiltOf(const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs,
                                         const TADLConstraintDefs& constraintDefs) const {
  // Build lays the fields out again: a list laid out already compares with
  // its copy as it is. A table's manager may hold this set's very list.
  return constraintDefs.Count() == 0 && ConstraintDefs->Count() == 0 && IndexDefs->SameAs(indexDefs) &&
         (FieldDefs.get() == &fieldDefs || FieldDefs->SameAs(fieldDefs));
}

std::shared_ptr<const TADLDerivedDefinitions> TADLSharedTableDefinitions::Derived(
    const std::function<std::shared_ptr<const TADLDerivedDefinitions>()>& build) const {
  TDerivedSlot& slot = *FDerived;
  {
    std::lock_guard lock(slot.Lock);
    if (slot.Form) return slot.Form;
  }
  // A null result leaves the slot empty, so the next call builds again.
  std::shared_ptr<const TADLDerivedDefinitions> built = build();
  // Declared after built, so the lock is released before a losing thread's form is destroyed.
  std::lock_guard lock(slot.Lock);
  if (!slot.Form) slot.Form = std::move(built);
  return slot.Form;
}

}  // namespace adl
