// The join operator over two leaves: each join type with one match,
// several, none, NULL keys and empty sides, from either scanned side;
// swapped pairs, NATURAL and USING, and the refusals.
#include "engine/sql/operators/ao_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/sql/operators/ao_group_by.h"
#include "engine/sql/operators/fields.h"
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
using TTextRows = std::vector<TRows>;

// L.K: 1 matches once, 2 twice, NULL and 9 never; R.K: NULL and 7 match
// nothing.
std::unique_ptr<TADLAO> LeftTable(bool empty = false) {
  // Id is unique and names the row in the expected results. An empty table keeps its columns, so
  // keys still resolve and only the rows are gone.
  return std::make_unique<TTestLeafAO>(u"L", u"", std::vector<TTestColumn>{{u"Id", aftInteger}, {u"K", aftInteger}},
                                       empty ? std::vector<TRows>{}
                                             : std::vector<TRows>{{"1", "1"}, {"2", "2"}, {"3", "NULL"}, {"4", "9"}});
}
// K holds 2 twice, so one left row can give two result rows. It is a SMALLINT against the INTEGER
// of L.K, so every join over these two tables also compares keys of different widths.
std::unique_ptr<TADLAO> RightTable(bool empty = false) {
  return std::make_unique<TTestLeafAO>(
      u"R", u"", std::vector<TTestColumn>{{u"K", aftSmallint}, {u"V", aftString, 10}},
      empty ? std::vector<TRows>{}
            : std::vector<TRows>{{"1", "a"}, {"2", "b"}, {"2", "c"}, {"NULL", "n"}, {"7", "z"}});
}

// An empty table name makes the reference unqualified, which is how the tests ask for the column
// shared by NATURAL and USING.
TADLSelectListItem TableColumn(std::u16string table, std::u16string name) {
  TADLSelectListItem item;
  item.TableName = std::move(table);
  item.FieldName = std::move(name);
  return item;
}

// Order matters: the item at one position is paired with the item at the same position in the
// join's other list. The joins get bare pointers from these lists, so each test declares its lists
// before the join and they outlive it.
std::unique_ptr<TADLFields> List(std::initializer_list<TADLSelectListItem> items) {
  auto list = std::make_unique<TADLFields>();
  for (const TADLSelectListItem& item : items) list->Append(item);
  return list;
}

// The join's rows as the select list gives them, sorted.
TRows RowsOf(TADLAOJoin& join, std::vector<TADLSelectListItem> select) {
  // The select list has to be set before Execute, which builds the result from it. The invariants
  // are checked once the rows exist. Each row comes back as one string, its values parted by '|'
  // and a NULL written as the word.
  join.SetResultFields(select, false);
  join.Execute(true);
  join.CheckInvariants();
  return ResultRows(*join.ResultDataset(), true);
}

TEST(Join, TypesAndSides) {
  // Id 1 (K 1) meets 'a' and Id 2 (K 2) meets both 'b' and 'c'. Id 3 and the row 'n' both have a
  // NULL key, yet do not match each other.
  const TRows inner = {"1|a", "2|b", "2|c"};
  // Works on a copy, so the inner rows stay as they are for the next case. RowsOf returns its rows
  // sorted as text, so the additions must be sorted in: "NULL|n" lands after "4|NULL" because 'N'
  // follows the digits.
  auto with = [&](TRows extra) {
    TRows rows = inner;
    rows.insert(rows.end(), extra.begin(), extra.end());
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  // An outer join adds the rows of its preserved side that found no partner: Ids 3 and 4 on the
  // left, 'n' and 'z' on the right. The full join thus has 3 + 2 + 2 = 7 rows. With one side
  // empty, every row of a preserved other side comes out once, and an inner join gives nothing.
  const struct {
    const char* Name;
    TADLJoinType Type;
    bool EmptyLeft, EmptyRight;
    TRows Rows;
  } cases[] = {
      {"inner", ajtInner, false, false, inner},
      {"left", ajtLeftOuter, false, false, with({"3|NULL", "4|NULL"})},
      {"right", ajtRightOuter, false, false, with({"NULL|n", "NULL|z"})},
      {"full", ajtFullOuter, false, false, with({"3|NULL", "4|NULL", "NULL|n", "NULL|z"})},
      {"inner, empty right", ajtInner, false, true, {}},
      {"inner, empty left", ajtInner, true, false, {}},
      {"left, empty right", ajtLeftOuter, false, true, {"1|NULL", "2|NULL", "3|NULL", "4|NULL"}},
      {"right, empty left", ajtRightOuter, true, false, {"NULL|a", "NULL|b", "NULL|c", "NULL|n", "NULL|z"}},
      {"full, empty left", ajtFullOuter, true, false, {"NULL|a", "NULL|b", "NULL|c", "NULL|n", "NULL|z"}},
      {"full, empty right", ajtFullOuter, false, true, {"1|NULL", "2|NULL", "3|NULL", "4|NULL"}},
  };
  for (const auto& c : cases) {
    // -1 leaves the choice of the scanned side to the join, 0 forces the right and 1 the left.
    // With both spellings of the condition each case runs six times, and the expected rows are the
    // same for all six.
    for (const int scan : {-1, 0, 1}) {
      for (const bool swapped : {false, true}) {
        SCOPED_TRACE(std::string(c.Name) + " scan " + std::to_string(scan) + (swapped ? " swapped" : ""));
        // ON R.K = L.K names the pair the other way round.
        auto first = List({TableColumn(u"L", u"K")});
        auto second = List({TableColumn(u"R", u"K")});
        // The join takes ownership of its leaves, so every run builds fresh ones.
        TADLAOJoin join(nullptr, nullptr, LeftTable(c.EmptyLeft), RightTable(c.EmptyRight), c.Type, false, false,
                        swapped ? second.get() : first.get(), swapped ? first.get() : second.get());
        // Whichever way round the pair was given, the lower field number must end up in Fields1,
        // so the swapped run is put into the same order as the plain one.
        EXPECT_LT(join.Fields1().Items[0], join.Fields2().Items[0]);
        if (scan >= 0) join.ForceScanSide(scan == 1);
        EXPECT_EQ(RowsOf(join, {TableColumn(u"L", u"Id"), TableColumn(u"R", u"V")}), c.Rows);
      }
    }
  }
}

// Text keys match exactly: case, trailing blanks and accents all count; an
// 8-bit text key meets a wide one.
TEST(Join, TextKeys) {
  // N serves as the row's number in the results, so the expected rows need not repeat the text
  // keys.
  auto side = [](std::u16string table, TADLAdvancedFieldType type, TTextRows rows) {
    return std::make_unique<TTestLeafAO>(table, u"", std::vector<TTestColumn>{{u"T", type, 10}, {u"N", aftInteger}}, rows);
  };
  auto first = List({TableColumn(u"L", u"T")});
  auto second = List({TableColumn(u"R", u"T")});
  // Only "abc" and "b" have an equal partner. "ABC" differs in case, "a " has a blank that "a"
  // lacks, and neither the capital umlaut nor the 'a' with a combining mark has an equal on the
  // left.
  TADLAOJoin join(nullptr, nullptr,
                  side(u"L", aftString, {{"abc", "1"}, {"ABC", "2"}, {"a ", "4"}, {"b", "5"}}),
                  side(u"R", aftWideString, {{"abc", "10"}, {"a", "40"}, {"\xc3\x84", "30"}, {"a\xcc\x88", "31"}, {"b", "50"}}),
                  ajtInner, false, false, first.get(), second.get());
  EXPECT_EQ(RowsOf(join, {TableColumn(u"L", u"N"), TableColumn(u"R", u"N")}), (TRows{"1|10", "5|50"}));
  auto third = List({TableColumn(u"L", u"T")});
  auto fourth = List({TableColumn(u"R", u"T")});
  // Wide text on both sides: the small umlaut (3) meets its equal (32) but not the capital one
  // (30), and "a" (6) does not meet "A" (60).
  TADLAOJoin accents(nullptr, nullptr, side(u"L", aftWideString, {{"\xc3\xa4", "3"}, {"a", "6"}}),
                     side(u"R", aftWideString, {{"\xc3\x84", "30"}, {"\xc3\xa4", "32"}, {"A", "60"}}), ajtInner,
                     false, false, third.get(), fourth.get());
  EXPECT_EQ(RowsOf(accents, {TableColumn(u"L", u"N"), TableColumn(u"R", u"N")}), (TRows{"3|32"}));
}

TEST(Join, Cross) {
  // A cross join takes no key lists. Every left row pairs with every right one, NULL keys
  // included: 4 * 5 = 20.
  TADLAOJoin join(nullptr, nullptr, LeftTable(), RightTable(), ajtCross, false, false, nullptr, nullptr);
  EXPECT_EQ(RowsOf(join, {TableColumn(u"L", u"Id"), TableColumn(u"R", u"V")}).size(), 20u);
  TADLAOJoin empty(nullptr, nullptr, LeftTable(), RightTable(true), ajtCross, false, false, nullptr, nullptr);
  EXPECT_EQ(RowsOf(empty, {TableColumn(u"L", u"Id")}), TRows{});
}

// Matches in no particular order of the searched rows: each row reads its
// own match's values, the held text column and the memo read from the
// searched result alike.
TEST(Join, MatchedColumnsPerRow) {
  // The keys run 2, 1, 9, 2, 1, so a scan of this side jumps back and forth among the matches. A
  // value held over from the row before would show up in the result.
  auto left = [] {
    return std::make_unique<TTestLeafAO>(u"L", u"", std::vector<TTestColumn>{{u"Id", aftInteger}, {u"K", aftInteger}},
                                         TTextRows{{"1", "2"}, {"2", "1"}, {"3", "9"}, {"4", "2"}, {"5", "1"}});
  };
  // Row 'c' has a NULL memo right beside the filled one of 'b' with the same key, so a memo left
  // over from the neighbour would be noticed.
  auto right = [] {
    return std::make_unique<TTestLeafAO>(
        u"R", u"", std::vector<TTestColumn>{{u"K", aftInteger}, {u"V", aftString, 10}, {u"M", aftMemo}},
        TTextRows{{"1", "a", "memo a"}, {"2", "b", "memo b"}, {"2", "c", "NULL"}, {"8", "d", "memo d"}});
  };
  const TRows matched = {"1|b|memo b", "1|c|NULL", "2|a|memo a", "4|b|memo b", "4|c|NULL", "5|a|memo a"};
  for (const TADLJoinType type : {ajtInner, ajtLeftOuter, ajtFullOuter}) {
    for (const bool scanLeft : {true, false}) {
      SCOPED_TRACE(std::to_string(type) + (scanLeft ? " scanning left" : " scanning right"));
      auto first = List({TableColumn(u"L", u"K")});
      auto second = List({TableColumn(u"R", u"K")});
      TADLAOJoin join(nullptr, nullptr, left(), right(), type, false, false, first.get(), second.get());
      // The left join keeps the side the plan picks, so its two runs are alike; the inner and full
      // joins are run from both sides.
      if (type != ajtLeftOuter) join.ForceScanSide(scanLeft);
      TRows rows = matched;
      // Id 3 has key 9, which the right side lacks, so it appears in both outer joins. Row 'd'
      // with key 8 has no left partner and appears in the full join only. Both are appended out of
      // order, hence the sort below.
      if (type != ajtInner) rows.push_back("3|NULL|NULL");
      if (type == ajtFullOuter) rows.push_back("NULL|d|memo d");
      std::sort(rows.begin(), rows.end());
      EXPECT_EQ(RowsOf(join, {TableColumn(u"L", u"Id"), TableColumn(u"R", u"V"), TableColumn(u"R", u"M")}), rows);
    }
  }
}

// The fast row path takes each value from where it lies (a leaf's record,
// a held match, a computed item's result, NULL for an absent side) and
// gives the rows the per-row path reads through the operators.
TEST(Join, FastRowPathEqualsPerRowPath) {
  auto left = [] {
    return std::make_unique<TTestLeafAO>(
        u"L", u"", std::vector<TTestColumn>{{u"Id", aftAutoIncInteger}, {u"K", aftInteger}, {u"N", aftWideString, 8}},
        TTextRows{{"1", "2", "eins"}, {"2", "1", "NULL"}, {"3", "9", "drei"}, {"4", "NULL", "vier"}});
  };
  // F and M each hold a NULL in a matched row (K 2), so a NULL that was stored is tested as well
  // as one that comes from an absent side.
  auto right = [] {
    return std::make_unique<TTestLeafAO>(
        u"R", u"",
        std::vector<TTestColumn>{{u"K", aftSmallint}, {u"V", aftString, 10}, {u"M", aftMemo}, {u"F", aftDouble}},
        TTextRows{{"1", "a", "memo a", "1.5"}, {"2", "b", "NULL", "NULL"}, {"2", "c", "memo c", "-2"}, {"7", "z", "memo z", "0"}});
  };
  // Makes a select item that is evaluated instead of read from a column. Of the two used below,
  // R.F * 2 depends on the right side, while 'x' depends on neither and has a value even where a
  // side is absent.
  auto computed = [](std::u16string text) {
    TADLSelectListItem item;
    item.IsExpression = true;
    item.ValueExpr = ParseExpression(text, false).release();
    return item;
  };
  for (const TADLJoinType type : {ajtInner, ajtLeftOuter, ajtRightOuter, ajtFullOuter}) {
    for (const bool usingK : {false, true}) {
      SCOPED_TRACE(std::to_string(type) + (usingK ? " USING" : " ON"));
      // Indexed by the flag: rows[false] comes from the per-row path, rows[true] from the fast
      // one.
      TRows rows[2];
      for (const bool fast : {false, true}) {
        auto first = List({TableColumn(u"L", u"K")});
        auto second = List({TableColumn(u"R", u"K")});
        TADLAOJoin join(nullptr, nullptr, left(), right(), type, false, usingK, first.get(), second.get());
        join.SetFastRowPath(fast);
        // Under USING, K is asked for without a table, as the shared column; under ON it is the
        // right side's own K.
        rows[fast] = RowsOf(join, {TableColumn(u"L", u"Id"), TableColumn(usingK ? u"" : u"R", u"K"),
                                   TableColumn(u"L", u"N"), TableColumn(u"R", u"V"), TableColumn(u"R", u"M"),
                                   TableColumn(u"R", u"F"), computed(u"R.F * 2"), computed(u"'x'")});
      }
      EXPECT_EQ(rows[true], rows[false]);
      // Two empty results would be equal too, so the comparison counts only if there are rows.
      EXPECT_FALSE(rows[true].empty());
    }
  }
}

// Two levels of joins, the lower one streamed or materialised: the fast
// row path reads every column as the per-row path does: the driving
// leaf's values, held matches, a searched memo long and empty, rows
// without a match, duplicate and NULL keys, an INTEGER key meeting a
// SMALLINT one and wide text keys.
TEST(Join, TwoLevelsFastRowPathEqualsPerRowPath) {
  const std::string longMemo(5000, 'm');
  // Each row carries two keys, KA for the lower join and KB for the upper one, so a row can match
  // at one level and miss at the other: Id 3 finds only B, Id 5 only A.
  auto left = [] {
    return std::make_unique<TTestLeafAO>(
        u"L", u"",
        std::vector<TTestColumn>{{u"Id", aftInteger}, {u"KA", aftInteger}, {u"KB", aftWideString, 8},
                                 {u"N", aftWideString, 20}},
        TTextRows{{"1", "1", "x", "eins"}, {"2", "2", "y", "zwei"}, {"3", "NULL", "x", "drei"},
                  {"4", "9", "NULL", "vier"}, {"5", "1", "q", "NULL"}});
  };
  // The second row's memo is empty, not NULL; the expected rows show it reading back as NULL.
  auto middle = [&] {
    return std::make_unique<TTestLeafAO>(
        u"A", u"", std::vector<TTestColumn>{{u"K", aftSmallint}, {u"M", aftMemo}, {u"V", aftString, 10}},
        TTextRows{{"1", longMemo, "a1"}, {"2", "", "a2"}, {"2", "zwei", "a2b"}, {"NULL", "nm", "an"}});
  };
  auto right = [] {
    return std::make_unique<TTestLeafAO>(u"B", u"", std::vector<TTestColumn>{{u"K", aftWideString, 8}, {u"W", aftInteger}},
                                         TTextRows{{"x", "10"}, {"x", "11"}, {"y", "20"}, {"NULL", "0"}});
  };
  const std::string m = longMemo;
  // Matches multiply across the levels. Id 1 has one partner in A and two in B, giving two rows;
  // Id 2 has two in A and one in B, also two. Id 4 finds nothing at either level but is kept.
  // "a2b" sorts before "a2|" because 'b' precedes '|'.
  const TRows leftRows = {"1|eins|a1|" + m + "|10", "1|eins|a1|" + m + "|11", "2|zwei|a2b|zwei|20",
                          "2|zwei|a2|NULL|20",      "3|drei|NULL|NULL|10",    "3|drei|NULL|NULL|11",
                          "4|vier|NULL|NULL|NULL",  "5|NULL|a1|" + m + "|NULL"};
  const struct {
    const char* Name;
    TADLJoinType Type;
    int ScanLeft;  // -1: the plan's side
    bool Streamed;  // the lower join's rows pass up as they are joined
  } cases[] = {{"left", ajtLeftOuter, -1, false},           {"left streamed", ajtLeftOuter, -1, true},
               {"inner scanning left", ajtInner, 1, true}, {"inner scanning right", ajtInner, 0, false},
               {"full", ajtFullOuter, -1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRows rows[2];
    for (const bool fast : {false, true}) {
      auto firstA = List({TableColumn(u"L", u"KA")});
      auto secondA = List({TableColumn(u"A", u"K")});
      // Despite the variable's name this lower join is a left outer one, so Ids 3 and 4 reach the
      // upper join with no row of A.
      auto inner = std::make_unique<TADLAOJoin>(nullptr, nullptr, left(), middle(), ajtLeftOuter, false, false,
                                                firstA.get(), secondA.get());
      // This must be set before the lower join is moved into the upper one, which leaves the
      // pointer null.
      inner->SetStreamed(c.Streamed);
      auto firstB = List({TableColumn(u"L", u"KB")});
      auto secondB = List({TableColumn(u"B", u"K")});
      TADLAOJoin join(nullptr, nullptr, std::move(inner), right(), c.Type, false, false, firstB.get(), secondB.get());
      if (c.ScanLeft >= 0) join.ForceScanSide(c.ScanLeft == 1);
      join.SetFastRowPath(fast);
      rows[fast] = RowsOf(join, {TableColumn(u"L", u"Id"), TableColumn(u"L", u"N"), TableColumn(u"A", u"V"),
                                 TableColumn(u"A", u"M"), TableColumn(u"B", u"W")});
    }
    EXPECT_EQ(rows[true], rows[false]);
    // Only the left joins have their rows written out. The inner and full cases are checked just
    // for agreement between the two paths.
    if (c.Type == ajtLeftOuter) {
      EXPECT_EQ(rows[true], leftRows);
    }
  }
}

// The shared column exists once and, for a row of the right side alone,
// holds the right value.
TEST(Join, NaturalAndUsing) {
  for (const bool natural : {true, false}) {
    SCOPED_TRACE(natural ? "NATURAL" : "USING");
    auto first = List({TableColumn(u"L", u"K")});
    auto second = List({TableColumn(u"R", u"K")});
    // NATURAL gets no lists and has to find the common name K by itself; USING is given the pair.
    // Both must lead to the same rows.
    TADLAOJoin join(nullptr, nullptr, LeftTable(), RightTable(), ajtFullOuter, natural, !natural,
                    natural ? nullptr : first.get(), natural ? nullptr : second.get());
    TADLIntegerArray matches(0, 10, 100);
    // Both tables have a K, yet the unqualified name must count as one field, not as two ambiguous
    // ones.
    EXPECT_EQ(join.FieldExists(u"K", u"", false, &matches, false), 1);
    // The row "7|NULL|z" takes K from the right, "9|4|NULL" from the left. The NULL keys of Id 3
    // and of 'n' do not match, so they stay two separate rows.
    EXPECT_EQ(RowsOf(join, {TableColumn(u"", u"K"), TableColumn(u"", u"Id"), TableColumn(u"", u"V")}),
              (TRows{"1|1|a", "2|2|b", "2|2|c", "7|NULL|z", "9|4|NULL", "NULL|3|NULL", "NULL|NULL|n"}));
    EXPECT_EQ(join.FieldExists(u"V", u"", false, &matches, false), 1);  // after the run
  }
}

// A grouping over a USING join: the join, no longer the root, sorts and
// hands over its rows, shared column included.
TEST(Join, UnderAGrouping) {
  auto first = List({TableColumn(u"L", u"K")});
  auto second = List({TableColumn(u"R", u"K")});
  auto join = std::make_unique<TADLAOJoin>(nullptr, nullptr, LeftTable(), RightTable(), ajtFullOuter, false, true,
                                           first.get(), second.get());
  auto groupBy = List({TableColumn(u"", u"K")});
  TADLAOGroupBy group(nullptr, nullptr, std::move(join), groupBy.get());
  // The second item starts as an unnamed column and is turned into COUNT(*) by the two lines that
  // follow.
  std::vector<TADLSelectListItem> select = {TableColumn(u"", u"K"), TableColumn(u"", u"")};
  select[1].IsExpression = true;
  select[1].ValueExpr = ParseExpression(u"COUNT(*)", false).release();
  group.SetResultFields(select, false);
  group.Execute(true);
  // The counts add up to the seven rows of the full join. NULL counts 2: the join keeps Id 3 and
  // 'n' apart because NULL keys do not match, but grouping puts both into one group.
  EXPECT_EQ(ResultRows(*group.ResultDataset(), true), (TRows{"1|1", "2|2", "7|1", "9|1", "NULL|2"}));
}

// The refusals come from the constructor: none of these joins is ever executed.
TEST(Join, Refusals) {
  // Its only column is W, a name L does not have, so a NATURAL join of the two finds nothing to
  // join on.
  auto other = [] {
    return std::make_unique<TTestLeafAO>(u"O", u"", std::vector<TTestColumn>{{u"W", aftInteger}}, std::vector<TRows>{});
  };
  auto lk = List({TableColumn(u"L", u"K")});
  auto lid = List({TableColumn(u"L", u"Id")});
  auto rk = List({TableColumn(u"R", u"K")});
  auto missing = List({TableColumn(u"R", u"Nope")});
  auto two = List({TableColumn(u"R", u"K"), TableColumn(u"R", u"V")});
  // One field on the left against two on the right: the lists must be of equal length.
  EXPECT_EQ(CodeOf([&] { TADLAOJoin(nullptr, nullptr, LeftTable(), RightTable(), ajtInner, false, false, lk.get(), two.get()); }),
            10330);
  // An unknown field has its own code for each list: 10331 when it stands in the first, 10332 in
  // the second.
  EXPECT_EQ(CodeOf([&] { TADLAOJoin(nullptr, nullptr, LeftTable(), RightTable(), ajtInner, false, false, missing.get(), rk.get()); }),
            10331);
  EXPECT_EQ(CodeOf([&] { TADLAOJoin(nullptr, nullptr, LeftTable(), RightTable(), ajtInner, false, false, lk.get(), missing.get()); }),
            10332);
  EXPECT_EQ(CodeOf([&] { TADLAOJoin(nullptr, nullptr, LeftTable(), other(), ajtInner, true, false, nullptr, nullptr); }),
            10333);
  // Both fields exist, but both belong to L, so the pair does not link the two sides.
  const EADLException e =
      RaisedBy([&] { TADLAOJoin(nullptr, nullptr, LeftTable(), RightTable(), ajtInner, false, false, lk.get(), lid.get()); });
  EXPECT_EQ(e.NativeError(), 10334);
  // The message gives the field numbers counted from zero: in L, Id is 0 and K is 1.
  EXPECT_NE(e.Message().find(u"Field1 = 'K', Field2 = 'Id', No1 = 1, No2 = 0."), std::u16string::npos);
}

}  // namespace
}  // namespace adl::test

#pragma GCC diagnostic pop
