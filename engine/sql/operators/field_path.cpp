/*
 * Records the operator levels a field's value passes and, for the current row, walks them from the
 * top to find where that value lies. The first level that decides ends the walk; when none does,
 * the recorded end gives the answer. Levels are only ever appended, so a path must be cleared
 * before it is built again.
 */
#include "engine/sql/operators/field_path.h"

#include "engine/expr/expression/expression.h"
#include "engine/sql/operators/ao_join.h"

namespace adl {

void TADLFieldPath::Clear() {
  FLevels.clear();
  FEnd = etUnknown;
  FExpression = nullptr;
  FDataset = nullptr;
  FFieldNo = 0;
}

void TADLFieldPath::EndAtExpression(const TLevel& level, TADLExpression* expression) {
  FLevels.push_back(level);
  FEnd = etExpression;
  FExpression = expression;
}

void TADLFieldPath::EndAtDataset(const TLevel& level, TADLDataSet* dataset, int32_t fieldNo) {
  FLevels.push_back(level);
  FEnd = etDataset;
  FDataset = dataset;
  FFieldNo = fieldNo;
}

TADLRowValueSource TADLFieldPath::Locate() const {
  if (FEnd == etUnknown) return {};
  for (const TLevel& level : FLevels) {
    if (level.Join != nullptr) {
      if (level.SharedColumn && level.Join->LeftSideAbsent()) return {};
      // Asked before this level's NULL flags, so a value the join holds wins over them.
      if (const TADLVariant* held = level.Join->SearchedHeldValue(level.FieldNo, level.FromLeft))
        return {TADLRowValueSource::rvsValue, held};
    }
    if ((level.AllNull != nullptr && *level.AllNull) || (level.SideNull != nullptr && *level.SideNull))
      return {TADLRowValueSource::rvsNull};
  }
  if (FEnd == etDataset) return {TADLRowValueSource::rvsDatasetField, nullptr, FDataset, FFieldNo};
  const TADLVariant* result = FExpression->GetValue(true);
  if (result == nullptr) return {TADLRowValueSource::rvsNull};
  return {TADLRowValueSource::rvsResult, result};
}

}  // namespace adl
