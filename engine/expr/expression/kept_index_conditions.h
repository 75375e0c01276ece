// What an expression that keeps its index conditions holds between
// searches (TADLExpression::SetKeepsIndexScanConditions): the lifted
// comparisons with their key buffers, the key conditions made from them,
// and the index definitions they were lifted for. Private to the
// expression's own files.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/meta/index_defs.h"
#include "engine/core/record/search_condition.h"
#include "engine/expr/node/extracted_condition.h"

namespace adl {

struct TADLKeptIndexConditions {
  // What of an index decides whether and how it serves a comparison.
  struct TIndexShape {
    int32_t ObjectID = 0;
    int32_t ColumnCount = 0;
    uint32_t FirstColumnCRC = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool operator==(const TIndexShape&) const = default;
  };

  static TIndexShape ShapeOf(const TADLIndexDef& indexDef) {
    TIndexShape shape{indexDef.ObjectID(), indexDef.ColumnCount()};
    if (shape.ColumnCount > 0) {
      const TADLIndexColumn& column = indexDef.GetIndexColumn(0);
      shape.FirstColumnCRC = column.NameCRC();
      shape.Descending = column.Descending();
      shape.CaseInsensitive = column.CaseInsensitive();
    }
    return shape;
  }

  void Remember(const TADLIndexDefs& indexDefs) {
    IndexDefs = &indexDefs;
    Indexes.clear();
    for (int32_t i = 0; i < indexDefs.Count(); ++i) Indexes.push_back(ShapeOf(*indexDefs.GetIndexDef(i)));
  }

  // Lifted for indexDefs as they are now: the same object holding indexes
  // of the same shapes in the same order. An index added, dropped or
  // changed could serve a comparison another way.
  bool LiftedFor(const TADLIndexDefs& indexDefs) const {
    if (&indexDefs != IndexDefs || indexDefs.Count() != static_cast<int32_t>(Indexes.size())) return false;
    for (int32_t i = 0; i < indexDefs.Count(); ++i)
      if (!(ShapeOf(*indexDefs.GetIndexDef(i)) == Indexes[static_cast<std::size_t>(i)])) return false;
    return true;
  }

  const TADLIndexDefs* IndexDefs = nullptr;
  std::vector<TIndexShape> Indexes;
  // In the order of lifting; Conditions[i] bounds by Lifted[i]'s buffer.
  TADLExtractedConditions Lifted;
  std::vector<TADLScanSearchCondition> Conditions;
};

}  // namespace adl
