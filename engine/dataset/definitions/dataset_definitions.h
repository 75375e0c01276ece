// TADLDatasetDefinitions: a cursor's engine definitions in the forms a
// dataset keeps them (framework field and index definitions, advanced field
// and index definitions, foreign keys).
//
// Converting them is most of a small statement's open, and most opens read
// a table whose cursor shows its shared, read-only set unchanged: the set
// then keeps one converted copy (TADLSharedTableDefinitions::Derived), which
// each dataset shows (its engine-side lists, TADLDatasetDefsList) or copies
// (the framework's collections) instead of converting again. A change of
// the table's definitions makes a new set, so a stale copy is never handed
// out.
#pragma once

#include <memory>

#include "engine/core/cursor/shared_definitions.h"
#include "engine/core/meta/index_defs.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"

namespace adl {

class TADLCursor;

class TADLDatasetDefinitions : public TADLDerivedDefinitions {
public:
  TADLDatasetDefinitions() = default;

  // The converted copy kept with the set the cursor's lists all come from;
  // nullptr when they do not all come from one set. Converting may raise
  // (definition_conversions.h), keeping nothing.
  static std::shared_ptr<const TADLDatasetDefinitions> OfCursor(TADLCursor& cursor);

  // The field conversions of the cursor's lists into these targets.
  static void ConvertFields(const TADLCursor& cursor, rtl::TFieldDefs& fieldDefs, TADLAdvFieldDefs& advFieldDefs);
  // The index conversions of indexDefs (the cursor's) into these targets.
  static void ConvertIndexes(const TADLIndexDefs* indexDefs, TADLIndexDefs& advIndexDefs, rtl::TIndexDefs& indexes);

  rtl::TFieldDefs FieldDefs{nullptr};
  TADLAdvFieldDefs AdvFieldDefs;
  TADLIndexDefs AdvIndexDefs;
  rtl::TIndexDefs IndexDefs{nullptr};
  TADLForeignKeyDefs ForeignKeyDefs;
};

// One of a dataset's engine-side definition lists: its own, or a converted
// set's list shown read-only until the dataset writes it, which copies it
// first. Every reader sees a complete list either way.
template <typename TDefs>
class TADLDatasetDefsList {
public:
  const TDefs& Get() const { return FShown != nullptr ? *FShown : FOwn; }
  // The list to change, made the dataset's own first.
  TDefs& Edit() {
    if (FShown != nullptr) {
      FOwn.Assign(*FShown);
      StopShowing();
    }
    return FOwn;
  }
  // The dataset's own list, for the caller to refill whole.
  TDefs& Replace() {
    StopShowing();
    return FOwn;
  }
  // Shows list, which keeper keeps alive.
  void Show(std::shared_ptr<const TADLDatasetDefinitions> keeper, const TDefs& list) {
    FKeeper = std::move(keeper);
    FShown = &list;
  }
  void Clear() { Replace().Clear(); }
  // This list := source, showing what source shows.
  void AssignFrom(const TADLDatasetDefsList& source) {
    if (source.FShown != nullptr)
      Show(source.FKeeper, *source.FShown);
    else
      Replace().Assign(source.FOwn);
  }
  // Dest := this list without copying it; this list is left empty.
  void HandOverTo(TADLDatasetDefsList& dest) {
    if (FShown != nullptr)
      dest.Show(FKeeper, *FShown);
    else
      dest.Replace().Swap(FOwn);
    Clear();
  }

private:
  void StopShowing() {
    FShown = nullptr;
    FKeeper.reset();
  }

  TDefs FOwn;
  const TDefs* FShown = nullptr;
  std::shared_ptr<const TADLDatasetDefinitions> FKeeper;
};

}  // namespace adl
