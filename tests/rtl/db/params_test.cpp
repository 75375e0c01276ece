/*
 * Exercises TParams from both ends: ParseSQL fills the list from a statement's named markers and
 * returns the text with question marks, while the setters and getters bind, convert and clear
 * single values. The statements run through one table of cases that compares the resulting list as
 * well as the rewritten text. Lookup and copying between lists match names without regard to case.
 */
#include <gtest/gtest.h>

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/params.h"

namespace {

using namespace rtl;

std::vector<std::u16string> Names(const TParams& params) {
  std::vector<std::u16string> names;
  for (const auto& param : params) names.push_back(param->Name());
  return names;
}

struct ParseCase {
  const char16_t* sql;
  std::vector<std::u16string> names;
  const char16_t* parsed;
};

TEST(Params, ParseSqlFindsNamesOutsideLiteralsAndComments) {
  // A name that repeats in another case is listed once but still gets a mark at each place: `:p`
  // and `:P` give one parameter and two question marks. An unclosed quote runs to the end of the
  // text, and a colon with no name after it stays as it is.
  const ParseCase cases[] = {
      {u"SELECT * FROM T WHERE A = :A AND B=:b2", {u"A", u"b2"}, u"SELECT * FROM T WHERE A = ? AND B=?"},
      {u"WHERE a=:p) OR b=:q,", {u"p", u"q"}, u"WHERE a=?) OR b=?,"},
      {u"WHERE a = ':x' AND b = :y", {u"y"}, u"WHERE a = ':x' AND b = ?"},
      {u"WHERE a = 'It''s :x' AND b = :y", {u"y"}, u"WHERE a = 'It''s :x' AND b = ?"},
      {u"WHERE a = \"x:y\" AND b = `q:r`", {}, u"WHERE a = \"x:y\" AND b = `q:r`"},
      {u"SELECT [odd:name] FROM T", {}, u"SELECT [odd:name] FROM T"},
      {u"SELECT a::int, :p", {u"p"}, u"SELECT a::int, ?"},
      {u"SET x := 1; SET y : = 2", {}, u"SET x := 1; SET y : = 2"},
      {u"-- :no\nSELECT :yes /* :no */ // :no\n", {u"yes"}, u"-- :no\nSELECT ? /* :no */ // :no\n"},
      {u"WHERE a = :\"my param\" AND b = : c", {u"my param", u"c"}, u"WHERE a = ? AND b = ?"},
      {u"WHERE a = :p OR b = :P", {u"p"}, u"WHERE a = ? OR b = ?"},
      {u"WHERE a = :K\u00E4se", {u"K\u00E4se"}, u"WHERE a = ?"},
      {u"WHERE a = 'open :x", {}, u"WHERE a = 'open :x"},
      {u"WHERE a = :", {}, u"WHERE a = :"},
  };
  for (const ParseCase& c : cases) {
    TParams params;
    // The leftover parameter makes each case also check that parsing with true replaces the list:
    // where no name is expected, "old" must be gone too.
    params.CreateParam(ftInteger, u"old", ptInput);
    std::u16string parsed = params.ParseSQL(c.sql, true);
    // Narrows each UTF-16 unit to one char, which is enough for a failure message; nothing is
    // compared with it.
    std::string label(c.sql, c.sql + std::char_traits<char16_t>::length(c.sql));
    EXPECT_EQ(Names(params), c.names) << label;
    EXPECT_EQ(parsed, c.parsed) << label;
  }
}

TEST(Params, ParseSqlWithoutCreateKeepsTheParameters) {
  TParams params;
  params.CreateParam(ftInteger, u"keep", ptInput);
  // The flag governs the list alone: with false the text is rewritten all the same, but `a` is not
  // added.
  EXPECT_EQ(params.ParseSQL(u"x = :a", false), u"x = ?");
  EXPECT_EQ(Names(params), std::vector<std::u16string>{u"keep"});
}

TEST(Params, ValuesTypesAndLookup) {
  TParams params;
  TParam* a = params.CreateParam(ftUnknown, u"A", ptUnknown);
  EXPECT_FALSE(a->Bound());
  EXPECT_TRUE(a->IsNull());
  a->SetValue(Variant(int32_t{7}));
  EXPECT_EQ(a->DataType(), ftInteger);  // an untyped parameter takes the value's type
  EXPECT_TRUE(a->Bound());
  a->SetValue(Variant(u"8"));
  EXPECT_EQ(a->DataType(), ftInteger);  // but keeps its type afterwards
  EXPECT_EQ(a->AsInteger(), 8);
  a->SetAsString(u"text");
  EXPECT_EQ(a->DataType(), ftString);
  a->Clear();
  EXPECT_TRUE(a->IsNull());
  EXPECT_EQ(a->AsString(), u"");
  EXPECT_EQ(a->AsInteger(), 0);
  a->SetAsBlob({1, 2, 3});
  EXPECT_EQ(a->DataType(), ftBlob);
  EXPECT_EQ(a->AsBlob(), (std::vector<uint8_t>{1, 2, 3}));
  a->SetValue(Variant());  // Empty unbinds
  EXPECT_FALSE(a->Bound());

  // FindParam answers a missing name with null, ParamByName with an exception, so only FindParam
  // suits an optional parameter.
  EXPECT_EQ(params.ParamByName(u"a"), a);
  EXPECT_EQ(params.FindParam(u"b"), nullptr);
  try {
    params.ParamByName(u"b");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Parameter 'b' not found");
  }
}

TEST(Params, AssignValuesCopiesSameNamedParametersOnly) {
  TParams target;
  target.CreateParam(ftUnknown, u"A", ptInput);
  target.CreateParam(ftUnknown, u"B", ptInput);
  TParams source;
  source.CreateParam(ftUnknown, u"b", ptUnknown)->SetAsFloat(2.5);
  source.CreateParam(ftUnknown, u"C", ptUnknown)->SetAsInteger(3);
  target.AssignValues(source);
  // A has no partner in the source and stays null. B matches `b`, taking its value and type but
  // keeping its own ptInput, and C is not added.
  EXPECT_TRUE(target[0]->IsNull());
  EXPECT_EQ(target[1]->AsFloat(), 2.5);
  EXPECT_EQ(target[1]->DataType(), ftFloat);
  EXPECT_EQ(target[1]->ParamType(), ptInput);
  EXPECT_EQ(target.Count(), 2);

  TParams copy;
  // Assign, unlike AssignValues, brings over the parameters themselves, so the empty list ends up
  // with both.
  copy.Assign(source);
  EXPECT_EQ(Names(copy), (std::vector<std::u16string>{u"b", u"C"}));
  EXPECT_EQ(copy[1]->AsInteger(), 3);
}

}  // namespace
