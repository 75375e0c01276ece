// TADLFieldPath: where one field of an operator's current row takes its
// value from, resolved once for a run of rows rather than walked down the
// links for every value. Each operator level the value passes may make it
// NULL (its all-NULL row, the absent side of an outer join) or, for a join,
// give it from the searched row it holds; the last level ends at a computed
// item's result, at a field of a source dataset's current record, or at an
// operator that makes its own values (unknown: read through GetFieldValue).
//
// Built by TADLAO::ResolveFieldPath from the operator down; holds while the
// operators' links and their materialised state stay as they were (one fill
// of a result). Used by one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

class TADLAOJoin;
class TADLDataSet;
class TADLExpression;
class TADLVariant;

// Where a field's value of the current row lies: NULL, a value a join
// holds for the row (rvsValue), a computed item's result (rvsResult: its
// next evaluation may replace it), or a field of a source dataset's
// current record (numbered as the dataset's GetFieldValue counts without
// direct access).
struct TADLRowValueSource {
  enum TKind : uint8_t { rvsUnknown, rvsNull, rvsValue, rvsResult, rvsDatasetField };
  TKind Kind = rvsUnknown;
  const TADLVariant* Value = nullptr;
  TADLDataSet* Dataset = nullptr;
  int32_t FieldNo = 0;
};

class TADLFieldPath {
public:
  // One operator the value passes, in the order the operators are read
  // from the top: its flags that make the value NULL (nullptr: none), and,
  // for a join not materialised, the join and its field: a column held
  // for its searched side, or a shared NATURAL or USING column that a row
  // without its left side reads from the right (unknown here).
  struct TLevel {
    const bool* AllNull = nullptr;
    const bool* SideNull = nullptr;
    TADLAOJoin* Join = nullptr;
    int32_t FieldNo = 0;
    bool FromLeft = false;
    bool SharedColumn = false;
  };

  void Clear();
  void Add(const TLevel& level) { FLevels.push_back(level); }
  // The last level, and what lies below it.
  void EndAtExpression(const TLevel& level, TADLExpression* expression);
  void EndAtDataset(const TLevel& level, TADLDataSet* dataset, int32_t fieldNo);
  void EndUnknown() { FEnd = etUnknown; }

  // The current row's value, as TADLAO::GetFieldValue would read it; a
  // join's searched result is positioned on the row when one of its
  // columns is not held. Holds until the row moves.
  TADLRowValueSource Locate() const;

private:
  enum TEnd : uint8_t { etUnknown, etExpression, etDataset };
  std::vector<TLevel> FLevels;
  TEnd FEnd = etUnknown;
  TADLExpression* FExpression = nullptr;
  TADLDataSet* FDataset = nullptr;
  int32_t FFieldNo = 0;
};

}  // namespace adl
