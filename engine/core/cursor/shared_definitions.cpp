#include "engine/core/cursor/shared_definitions.h"

namespace adl {

std::shared_ptr<TADLSharedTableDefinitions> TADLSharedTableDefinitions::Build(
    const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs, const TADLConstraintDefs& constraintDefs) {
  auto fields = std::make_shared<TADLFieldDefs>();
  fields->Assign(fieldDefs);
  fields->RecalcFieldOffsets();
  auto visible = std::make_shared<TADLFieldDefs>();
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

std::shared_ptr<const TADLDerivedDefinitions> TADLSharedTableDefinitions::Derived(
    const std::function<std::shared_ptr<const TADLDerivedDefinitions>()>& build) const {
  {
    std::lock_guard lock(FDerivedLock);
    if (FDerived) return FDerived;
  }
  std::shared_ptr<const TADLDerivedDefinitions> built = build();
  std::lock_guard lock(FDerivedLock);
  if (!FDerived) FDerived = std::move(built);
  return FDerived;
}

}  // namespace adl
