// TADLAOUnion: UNION, INTERSECT or EXCEPT of two query expressions, with or
// without ALL, pairing their result columns by position or, with
// CORRESPONDING [BY], by name. Every pair has a common type, which the
// result column takes (with the larger size of the two).
//
// UNION streams the left child's rows, then the right child's, switching
// its links between them; duplicates go through the materialisation's
// DISTINCT. INTERSECT and EXCEPT keep the searched child's rows, converted
// to the result columns' types, in a hash set and produce the rows of the
// other child that are (not) in it, comparing values where hashes agree.
// Owns its children; used by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/collections/containers.h"
#include "engine/sql/operators/ao.h"

namespace adl {

class TADLFields;
class TADLVariant;

enum TADLUnionType : uint8_t { autUnion, autIntersect, autExcept };

class TADLAOUnion : public TADLAO {
public:
  // distinct: the operation without ALL. fieldList: the CORRESPONDING BY
  // columns (nullptr without BY). Raises 10337 for an empty BY list, 11985 /
  // 11986 for a child without result columns, 10338 for widths that differ
  // (by position), 10339 when no pair remains and 10340 for a pair without
  // a common type (or a BLOB pair that INTERSECT or EXCEPT must compare).
  TADLAOUnion(TADLBaseSession* session, TADLSQLParams* params, std::unique_ptr<TADLAO> leftAO,
              std::unique_ptr<TADLAO> rightAO, TADLUnionType unionType, bool isCorresponding, bool distinct,
              const TADLFields* fieldList);
  ~TADLAOUnion() override;
  const char* ClassName() const override { return "TADLAOUnion"; }

  void InternalFirst() override;
  void InternalNext() override;
  bool InternalEof() override;
  // Both children's counts: what DISTINCT sizes its hash list by.
  int64_t InternalRecordCount() override;
  // The value in the result column's type, so that DISTINCT finds equal
  // values of the two sides alike.
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override;
  // Its values are its own: read through GetFieldValue.
  void ResolveFieldPath(int32_t, TADLFieldPath& path) override { path.EndUnknown(); }

  TADLUnionType UnionType() const { return FUnionType; }

private:
  // Points the links at the left or the right child's paired columns.
  void ShowChild(bool left);
  // The searched child's rows into the hash set.
  void BuildSearchSet();
  // The produced child's current row, converted, into FRow; its hash.
  uint64_t ReadRow(TADLAO& child, const TADLIntegerArray& fields, std::vector<std::unique_ptr<TADLVariant>>& row);
  bool RowInSearchSet();
  // Moves the produced child on to the next row it may give.
  void SkipRejectedRows();

  TADLUnionType FUnionType;
  TADLIntegerArray FFields1{0, 10, 100};
  TADLIntegerArray FFields2{0, 10, 100};
  bool FShowLeft = true;
  TADLAO* FSearchAO = nullptr;  // not owned
  TADLAO* FScanAO = nullptr;    // not owned
  // The result column types, one per pair.
  std::vector<TADLBaseFieldType> FTypes;
  // The searched rows: their values, and their numbers by row hash.
  std::vector<std::vector<std::unique_ptr<TADLVariant>>> FSearchRows;
  std::unordered_multimap<uint64_t, std::size_t> FSearchIndex;
  std::vector<std::unique_ptr<TADLVariant>> FRow;
  std::unique_ptr<TADLVariant> FValue;
};

}  // namespace adl
