// TADLAOGroupBy: the grouping operator of a SELECT with GROUP BY or with an
// aggregate in its select list. It asks its single child for its rows sorted
// by the grouping columns, walks them once and produces one row per group
// (NULL grouping values form one group); without a grouping list the whole
// input is one group. The aggregate expressions of the select list and of
// HAVING (this operator's filter) accumulate each group's rows.
//
// A select list of one item whose only aggregates are COUNT(*) (COUNT(*),
// COUNT(*) + 1) reads no rows: the child's record count serves.
// Owns its child; used by one thread.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/core/collections/containers.h"
#include "engine/sql/operators/ao.h"

namespace adl {

class TADLFields;
class TADLVariant;

class TADLAOGroupBy : public TADLAO {
public:
  // fieldList: the GROUP BY columns, nullptr or empty for none. 10343 for a
  // column that matches no field of the child or several.
  TADLAOGroupBy(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> child,
                const TADLFields* fieldList);
  ~TADLAOGroupBy() override;
  const char* ClassName() const override { return "TADLAOGroupBy"; }

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override { return FEof; }
  int64_t InternalRecordCount() override { return Left()->RecordCount(); }
  // 10342 for a selected column that is not grouped. DISTINCT is applied to
  // the group rows.
  void SetResultFields(std::span<TADLSelectListItem> fieldRefs, bool distinct) override;
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override;
  // Its values are its own: read through GetFieldValue.
  void ResolveFieldPath(int32_t, TADLFieldPath& path) override { path.EndUnknown(); }

  bool AllFields() const { return FAllFields; }
  bool RecordCountOnly() const { return FRecordCountOnly; }

private:
  // The row-count shortcut is taken: no row is read.
  bool UsesRecordCount() const;
  void InitAggregates();
  void AccumulateAggregates(int32_t increment);
  // Reads the group starting at the child's current row; the child is left
  // on the group's last row.
  void ReadGroup();
  // Stores the child's grouping values; whether any differs from the held.
  bool StoreGroupValues();

  bool FAllFields;
  TADLIntegerArray FFields{0, 10, 100};
  std::vector<std::unique_ptr<TADLVariant>> FValues;
  std::unique_ptr<TADLVariant> FRowValue;
  bool FEof = true;
  bool FRecordCountOnly = false;
  bool FCountAllOnly = false;
  // The row-count shortcut accumulated its single step.
  bool FCountAccumulated = false;
};

}  // namespace adl
