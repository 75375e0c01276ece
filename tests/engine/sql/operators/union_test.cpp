// The set operations over two leaves: UNION [ALL], INTERSECT and EXCEPT
// with duplicates and NULLs, columns paired by position or by name, result
// column types, and the refusals.
#include "engine/sql/operators/ao_union.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/operators/fields.h"
#include "support/colliding_hash_texts.h"
#include "support/operator_result_rows.h"
#include "support/operator_test_leaf.h"
#include "support/raised_error.h"

// The cases name only the settings they use; the warning comes back at the
// end, for the files compiled after this one in its batch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// A leaf whose every column is a result column, as a sub-select gives it.
std::unique_ptr<TADLAO> Side(std::u16string name, std::vector<TTestColumn> columns,
                             const std::vector<TRows>& rows) {
  auto leaf = std::make_unique<TTestLeafAO>(name, u"", std::move(columns), rows);
  leaf->SetResultFields({}, false);
  return leaf;
}

std::unique_ptr<TADLAO> LeftSide() {
  return Side(u"A", {{u"K", aftInteger}, {u"S", aftString, 10}},
              {{"1", "x"}, {"1", "x"}, {"2", "NULL"}, {"NULL", "y"}});
}
std::unique_ptr<TADLAO> RightSide() {
  return Side(u"B", {{u"K", aftSmallint}, {u"S", aftString, 20}}, {{"1", "x"}, {"NULL", "y"}, {"3", "z"}});
}

TRows RowsOf(TADLAO& root) {
  root.Execute(true);
  root.CheckInvariants();
  return ResultRows(*root.ResultDataset(), false);
}

TRows Sorted(TRows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(Union, SetOperations) {
  const struct {
    const char* Name;
    TADLUnionType Type;
    bool Distinct;
    TRows Rows;  // sorted
  } cases[] = {
      {"UNION", autUnion, true, {"1|x", "2|NULL", "3|z", "NULL|y"}},
      {"UNION ALL", autUnion, false, {"1|x", "1|x", "1|x", "2|NULL", "3|z", "NULL|y", "NULL|y"}},
      {"INTERSECT", autIntersect, true, {"1|x", "NULL|y"}},
      // The larger side is produced, each of its rows that the other holds.
      {"INTERSECT ALL", autIntersect, false, {"1|x", "1|x", "NULL|y"}},
      {"EXCEPT", autExcept, true, {"2|NULL"}},
      {"EXCEPT ALL", autExcept, false, {"2|NULL"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TADLAOUnion root(nullptr, nullptr, LeftSide(), RightSide(), c.Type, false, c.Distinct, nullptr);
    // INTEGER against SMALLINT gives INTEGER; the larger size wins.
    EXPECT_EQ(root.GetFieldType(0), aftInteger);
    EXPECT_EQ(root.GetFieldSize(1), 20);
    EXPECT_EQ(Sorted(RowsOf(root)), c.Rows);
  }
  TADLAOUnion all(nullptr, nullptr, LeftSide(), RightSide(), autUnion, false, false, nullptr);
  EXPECT_EQ(RowsOf(all), (TRows{"1|x", "1|x", "2|NULL", "NULL|y", "1|x", "NULL|y", "3|z"}));  // left first
}

TEST(Union, EmptySides) {
  auto empty = [] { return Side(u"E", {{u"K", aftInteger}, {u"S", aftString, 10}}, {}); };
  TADLAOUnion except(nullptr, nullptr, LeftSide(), empty(), autExcept, true, true, nullptr);
  EXPECT_EQ(Sorted(RowsOf(except)), (TRows{"1|x", "2|NULL", "NULL|y"}));
  TADLAOUnion intersect(nullptr, nullptr, LeftSide(), empty(), autIntersect, false, true, nullptr);
  EXPECT_EQ(RowsOf(intersect), TRows{});
  TADLAOUnion unionRight(nullptr, nullptr, empty(), RightSide(), autUnion, false, false, nullptr);
  EXPECT_EQ(RowsOf(unionRight), (TRows{"1|x", "NULL|y", "3|z"}));
}

// Texts whose value hashes collide are still two values.
TEST(Union, CollidingHashesAreComparedByValue) {
  const auto [first, second] = CollidingTexts();
  for (const TADLUnionType type : {autIntersect, autExcept}) {
    TADLAOUnion root(nullptr, nullptr, Side(u"A", {{u"S", aftString, 40}}, {{first}}),
                     Side(u"B", {{u"S", aftString, 40}}, {{second}}), type, false, true, nullptr);
    EXPECT_EQ(RowsOf(root), type == autIntersect ? TRows{} : TRows{first});
  }
}

TEST(Union, Corresponding) {
  auto right = [] {
    return Side(u"B", {{u"s", aftString, 10}, {u"Z", aftInteger}, {u"K", aftInteger}}, {{"x", "9", "1"}, {"q", "8", "4"}});
  };
  // Without a list, equal names exactly: K pairs, "S" and "s" do not.
  TADLAOUnion byName(nullptr, nullptr, LeftSide(), right(), autUnion, true, true, nullptr);
  EXPECT_EQ(Sorted(RowsOf(byName)), (TRows{"1", "2", "4", "NULL"}));
  // With a list, names ignoring case, in the list's order; a name one side
  // lacks gives no column.
  TADLFields by;
  for (const char16_t* name : {u"S", u"Z", u"k"}) {
    TADLSelectListItem item;
    item.FieldName = name;
    by.Append(item);
  }
  TADLAOUnion byList(nullptr, nullptr, LeftSide(), right(), autExcept, true, true, &by);
  EXPECT_EQ(byList.GetResultFieldName(0), u"S");
  EXPECT_EQ(Sorted(RowsOf(byList)), (TRows{"NULL|2", "y|NULL"}));
}

// Names with blanks, as a statement writes them in brackets: the lexer hands
// the name without its brackets, and it pairs like any other.
TEST(Union, CorrespondingBracketedNames) {
  auto left = [] {
    return Side(u"A", {{u"First Name", aftString, 10}, {u"K", aftInteger}}, {{"ann", "1"}, {"bob", "2"}});
  };
  auto right = [] {
    return Side(u"B", {{u"K", aftInteger}, {u"First Name", aftString, 10}}, {{"1", "ann"}, {"3", "cy"}});
  };
  TADLAOUnion byName(nullptr, nullptr, left(), right(), autUnion, true, true, nullptr);
  EXPECT_EQ(Sorted(RowsOf(byName)), (TRows{"ann|1", "bob|2", "cy|3"}));

  TADLLexer lexer(u"[first name]", nullptr);
  lexer.GetNextCommand();
  TToken token;
  ASSERT_TRUE(lexer.GetCurrentToken(token));
  ASSERT_EQ(token.TokenType, tktBracketedString);
  TADLFields by;
  TADLSelectListItem item;
  item.FieldName = token.Text;
  by.Append(item);
  TADLAOUnion byList(nullptr, nullptr, left(), right(), autExcept, true, true, &by);
  EXPECT_EQ(byList.GetResultFieldName(0), u"First Name");
  EXPECT_EQ(Sorted(RowsOf(byList)), (TRows{"bob"}));
}

TEST(Union, Refusals) {
  auto blobSide = [] { return Side(u"M", {{u"M", aftMemo}}, {{"text"}}); };
  auto intSide = [] { return Side(u"I", {{u"K", aftInteger}}, {{"1"}}); };
  TADLFields none;
  TADLFields missing;
  TADLSelectListItem item;
  item.FieldName = u"Nowhere";
  missing.Append(item);
  const struct {
    const char* Name;
    std::function<void()> Create;
    int32_t Code;
    std::u16string Text;
  } cases[] = {
      {"widths differ", [&] { TADLAOUnion(nullptr, nullptr, LeftSide(), intSide(), autUnion, false, false, nullptr); },
       10338, u"L1 = 2, L2 = 1"},
      {"no common type", [&] { TADLAOUnion(nullptr, nullptr, intSide(), blobSide(), autUnion, false, false, nullptr); },
       10340, u"column 1"},
      {"BLOBs compared", [&] { TADLAOUnion(nullptr, nullptr, blobSide(), blobSide(), autIntersect, false, true, nullptr); },
       10340, u"'M' and 'M'"},
      {"empty BY list", [&] { TADLAOUnion(nullptr, nullptr, LeftSide(), RightSide(), autUnion, true, true, &none); },
       10337, u"item count = 0"},
      {"no pair", [&] { TADLAOUnion(nullptr, nullptr, LeftSide(), RightSide(), autUnion, true, true, &missing); },
       10339, u"item count = 0"},
      {"left without columns",
       [&] {
         TADLAOUnion(nullptr, nullptr, std::make_unique<TTestLeafAO>(u"N", u"", std::vector<TTestColumn>{{u"K"}},
                                                                     std::vector<TRows>{}),
                     RightSide(), autExcept, false, true, nullptr);
       },
       11985, u"UnionType = 2): ClassName = TADLAOUnion, LeftAO.ClassName = TTestLeafAO, LeftAO = "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const EADLException e = RaisedBy(c.Create);
    EXPECT_EQ(e.NativeError(), c.Code);
    EXPECT_NE(e.Message().find(c.Text), std::u16string::npos) << rtl::WideToUtf8(e.Message());
  }
  // UNION ALL takes BLOB pairs as they are.
  TADLAOUnion blobs(nullptr, nullptr, blobSide(), blobSide(), autUnion, false, false, nullptr);
  EXPECT_EQ(RowsOf(blobs), (TRows{"text", "text"}));
}

}  // namespace
}  // namespace adl::test

#pragma GCC diagnostic pop
