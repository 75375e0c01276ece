/*
 * Converts a cursor's engine definitions into a dataset's forms, keeping the result with the
 * shared set the cursor uses so that later callers can take it from there. OfCursor runs both
 * static converters and adds the foreign keys; the converters can also be called directly to fill
 * lists the caller owns.
 */
#include "engine/dataset/definitions/dataset_definitions.h"

#include "engine/core/cursor/cursor.h"
#include "engine/dataset/definitions/definition_conversions.h"

namespace adl {

std::shared_ptr<const TADLDatasetDefinitions> TADLDatasetDefinitions::OfCursor(TADLCursor& cursor) {
  // The implementation refreshes its index and constraint lists here, which
  // may take them from a newer set than the fields.
  const TADLIndexDefs* indexDefs = cursor.GetIndexDefs();
  // Asked only after GetIndexDefs, whose refresh can leave the cursor's lists drawn from more than
  // one set.
  const TADLSharedTableDefinitions* set = cursor.SharedDefinitionsInUse();
  if (set == nullptr) return nullptr;
  std::shared_ptr<const TADLDerivedDefinitions> derived = set->Derived([&] {
    auto converted = std::make_shared<TADLDatasetDefinitions>();
    ConvertFields(cursor, converted->FieldDefs, converted->AdvFieldDefs);
    ConvertIndexes(indexDefs, converted->AdvIndexDefs, converted->IndexDefs);
    ConstraintDefsToForeignKeyDefs(*cursor.ConstraintDefs(), converted->ForeignKeyDefs, true);
    return std::shared_ptr<const TADLDerivedDefinitions>(std::move(converted));
  });
  // A derived object of another class yields nullptr, which callers see just like the case of no
  // single set.
  return std::dynamic_pointer_cast<const TADLDatasetDefinitions>(derived);
}

void TADLDatasetDefinitions::ConvertFields(const TADLCursor& cursor, rtl::TFieldDefs& fieldDefs,
                                           TADLAdvFieldDefs& advFieldDefs) {
  EngineFieldDefsToFieldDefs(*cursor.VisibleFieldDefs(), *cursor.ConstraintDefs(), fieldDefs);
  EngineFieldDefsToAdvFieldDefs(*cursor.VisibleFieldDefs(), *cursor.FieldDefs(), *cursor.ConstraintDefs(),
                                advFieldDefs);
}

void TADLDatasetDefinitions::ConvertIndexes(const TADLIndexDefs* indexDefs, TADLIndexDefs& advIndexDefs,
                                            rtl::TIndexDefs& indexes) {
  advIndexDefs.Clear();
  // Without index definitions both targets end up empty, so no entries remain from an earlier
  // fill.
  if (indexDefs != nullptr) {
    advIndexDefs.Assign(*indexDefs);
    EngineIndexDefsToIndexDefs(*indexDefs, indexes);
  } else {
    indexes.Clear();
  }
}

}  // namespace adl
