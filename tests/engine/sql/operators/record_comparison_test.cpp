// Duplicate rows for DISTINCT: the row hash picks the bucket, the values
// decide, so rows that only collide are both new.
#include "engine/sql/operators/record_comparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/colliding_hash_texts.h"
#include "engine/core/value/variant.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

// A row of texts ("NULL" for NULL) in fields 0 and 2; field 1 is never set,
// as a column that is not in the result.
struct TRow {
  std::string A, B;
};

class TComparison {
public:
  explicit TComparison(int32_t estimate = 10) : FComparison(3, estimate) {}
  bool IsNew(const TRow& row) {
    Set(FA, row.A);
    Set(FB, row.B);
    FComparison.AddFieldHash(FA, 0);
    FComparison.AddFieldHash(FB, 2);
    FComparison.CalculateRecordHash();
    const bool isNew = FComparison.AppendRecordHash();
    FComparison.CheckInvariants();
    return isNew;
  }
  TADLRecordComparison& Comparison() { return FComparison; }

private:
  static void Set(TADLVariant& value, const std::string& text) {
    value.Clear(bftVarchar);
    if (text != "NULL") value.SetAsString(text);
  }
  TADLRecordComparison FComparison;
  TADLVariant FA{bftVarchar};
  TADLVariant FB{bftVarchar};
};

TEST(RecordComparison, CollidingRowsAreBothKept) {
  const auto [first, second] = CollidingTexts();
  TADLVariant a(bftVarchar), b(bftVarchar);
  a.SetAsString(first);
  b.SetAsString(second);
  ASSERT_NE(first, second);
  ASSERT_EQ(a.GetBinaryHash(), b.GetBinaryHash());

  TComparison rows;
  EXPECT_TRUE(rows.IsNew({first, "x"}));
  EXPECT_TRUE(rows.IsNew({second, "x"}));
  const uint32_t hash = rows.Comparison().CurrentHashValue();
  // Each is a duplicate of itself, whichever of the chain it meets first.
  EXPECT_FALSE(rows.IsNew({second, "x"}));
  EXPECT_FALSE(rows.IsNew({first, "x"}));
  EXPECT_EQ(rows.Comparison().CurrentHashValue(), hash);
  EXPECT_EQ(rows.Comparison().RowCount(), 2);
}

TEST(RecordComparison, DuplicatesNullsAndCase) {
  TComparison rows;
  const struct {
    TRow Row;
    bool New;
  } cases[] = {
      {{"abc", "1"}, true},  {{"abc", "1"}, false}, {{"ABC", "1"}, true},   {{"NULL", "1"}, true},
      {{"NULL", "1"}, false}, {{"x", "NULL"}, true},  {{"NULL", "NULL"}, true}, {{"NULL", "NULL"}, false},
      {{"1", "abc"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(rows.IsNew(c.Row), c.New) << c.Row.A << " | " << c.Row.B;
}

TEST(RecordComparison, AllocationStepAndFieldNumbers) {
  EXPECT_EQ(TADLRecordComparison(1, 99).AllocBy(), 100);
  EXPECT_EQ(TADLRecordComparison(1, 150).AllocBy(), 1);
  EXPECT_EQ(TADLRecordComparison(1, 1000000).AllocBy(), 10000);
  TADLRecordComparison comparison(2, 0);
  TADLVariant value(bftSignedInt32);
  const EADLException e = RaisedBy([&] { comparison.AddFieldHash(value, 2); });
  EXPECT_EQ(e.NativeError(), 11661);
  EXPECT_NE(e.Message().find(u"ItemNo = 2, ItemCount = 2"), std::u16string::npos);
  EXPECT_EQ(CodeOf([&] { comparison.AddFieldHash(value, -1); }), 11661);
}

}  // namespace
}  // namespace adl::test
