// Test double of the SQL processor's relational-algebra operators: a base
// table with named result fields and one current row (optionally reading a
// source cursor), or a join over two of them. It owns the filter that the
// condition splitting gives it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/seams/ao.h"

namespace adl::test {

// Answers field lookups, types, sizes and values either from its own Fields or, when both inputs
// are set, by passing the request down to them. Field numbers tie the methods together:
// FieldExists hands out zero-based positions over the joined field list, and the getters turn them
// back into a leaf's field through Field. The inputs and the source cursor are plain pointers that
// must outlive this object, while the filter is owned.
class TFakeAO : public TADLAOBase {
public:
  struct TField {
    std::u16string Table;
    std::u16string Name;
    TADLAdvancedFieldType Type = aftInteger;
    int32_t Size = 0;
    int32_t Value = 0;
  };
  std::vector<TField> Fields;
  TADLCursor* Source = nullptr;
  // A join when both are set: its result fields are the left input's, then
  // the right input's.
  TFakeAO* Left = nullptr;
  TFakeAO* Right = nullptr;
  TADLJoinType Join = ajtInner;
  std::unique_ptr<TADLExpression> Filter;

  TFakeAO() = default;
  TFakeAO(TFakeAO* left, TFakeAO* right, TADLJoinType join) : Left(left), Right(right), Join(join) {}

  int32_t FieldExists(std::u16string_view fieldName, std::u16string_view tableName, bool unhide,
                      TADLIntegerArray* numbers, bool unhideChildrenOnly) override {
    if (IsJoin()) {
      const int32_t left = Left->FieldExists(fieldName, tableName, unhide, numbers, unhideChildrenOnly);
      // Entries up to here came from the left input or were in the array before the call, so they
      // must not be shifted. With two left fields, a match at the right input's position 1 is
      // stored as 3.
      const int32_t second = numbers != nullptr ? numbers->ItemCount : 0;
      const int32_t right = Right->FieldExists(fieldName, tableName, unhide, numbers, unhideChildrenOnly);
      if (numbers != nullptr)
        for (int32_t i = second; i < numbers->ItemCount; ++i) numbers->Items[static_cast<std::size_t>(i)] += Left->FieldCount();
      return left + right;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(Fields.size()); ++i) {
      const TField& f = Fields[static_cast<std::size_t>(i)];
      // Names match exactly, including case. An empty table name accepts a field of any table, so
      // the count can exceed one for an ambiguous name.
      if (f.Name != fieldName || (!tableName.empty() && f.Table != tableName)) continue;
      ++count;
      if (numbers != nullptr) numbers->Append(i);
    }
    return count;
  }
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool, bool) override {
    value.SetAsInteger(Field(fieldNo).Value);
  }
  TADLAdvancedFieldType GetFieldType(int32_t fieldNo) override { return Field(fieldNo).Type; }
  int32_t GetFieldSize(int32_t fieldNo) override { return Field(fieldNo).Size; }
  int32_t GetFieldPrecision(int32_t) override { return 0; }
  TADLExpression* FilterExpr() override { return Filter.get(); }
  // Replaces and frees the previous filter; null just removes it.
  void SetFilter(std::unique_ptr<TADLExpression> filterExpr) override {
    Filter = std::move(filterExpr);
    if (Filter) Filter->SetCaseInsensitive(CaseInsensitive());
  }
  TADLAOBase* LeftAO() override { return Left; }
  TADLAOBase* RightAO() override { return Right; }
  bool IsJoin() override { return Left != nullptr && Right != nullptr; }
  TADLJoinType JoinType() override { return Join; }
  bool CaseInsensitive() override { return false; }
  TADLBaseSession* Session() override { return nullptr; }
  TADLSQLParams* Params() override { return nullptr; }
  TADLCursor* SourceDatasetCursor() override { return Source; }

  // Repeats the test of IsJoin, which is not const and cannot be called here.
  int32_t FieldCount() const {
    return Left != nullptr && Right != nullptr ? Left->FieldCount() + Right->FieldCount()
                                               : static_cast<int32_t>(Fields.size());
  }

private:
  // Undoes the shift made in FieldExists, one join level per call: with two left fields, number 3
  // becomes the right input's 1. A number outside the leaf's list makes at() throw.
  TField& Field(int32_t fieldNo) {
    if (IsJoin()) return fieldNo < Left->FieldCount() ? Left->Field(fieldNo) : Right->Field(fieldNo - Left->FieldCount());
    return Fields.at(static_cast<std::size_t>(fieldNo));
  }
};

}  // namespace adl::test
