// A small knowledge base for the tests of the category tree and the lists:
// categories in three levels whose names differ in umlauts, case and
// digits; entries with 0 to 3 keywords, one without category, one whose
// category key names no category, one with a quote in its name; two
// documents. Written into an installed knowledge base through its own
// connection.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/sql/sql_values.h"
#include "support/program_folder.h"

namespace app::test {

struct TListFixtureCategory {
  const char16_t* Key;
  const char16_t* Name;
  const char16_t* Parent1;
  const char16_t* Parent2;
};

// In no particular order.
inline const std::vector<TListFixtureCategory>& ListFixtureCategories() {
  static const std::vector<TListFixtureCategory> rows = {
      {u"CA_T1", u"beta", u"", u""},          {u"CA_T2", u"Alpha", u"", u""},
      {u"CA_T3", u"\u00c4hre", u"", u""},     {u"CA_T4", u"2 Zwei", u"", u""},
      {u"CA_T5", u"10 Zehn", u"", u""},       {u"CA_S1", u"Zoo", u"CA_T2", u""},
      {u"CA_S2", u"\u00f6l", u"CA_T2", u""},  {u"CA_D1", u"b2", u"CA_T2", u"CA_S2"},
      {u"CA_D2", u"B10", u"CA_T2", u"CA_S2"},
  };
  return rows;
}

// The tree's rows below the three fixed ones: name and level, in tree order
// (each level by the root collation).
struct TListFixtureTreeRow {
  const char16_t* Name;
  int Level;
};
inline const std::vector<TListFixtureTreeRow>& ListFixtureTree() {
  static const std::vector<TListFixtureTreeRow> rows = {
      {u"10 Zehn", 0}, {u"2 Zwei", 0}, {u"\u00c4hre", 0}, {u"Alpha", 0}, {u"\u00f6l", 1},
      {u"B10", 2},     {u"b2", 2},     {u"Zoo", 1},       {u"beta", 0},
  };
  return rows;
}

// Every entry's key in KL_Name order (root collation).
inline const std::vector<std::u16string>& ListFixtureEntriesByName() {
  static const std::vector<std::u16string> keys = {u"KL_7", u"KL_6", u"KL_4", u"KL_5", u"KL_1", u"KL_2", u"KL_3"};
  return keys;
}

inline void FillListFixture(const std::u16string& knowledgeBase) {
  OpenKnowledgeBase kb(knowledgeBase);
  for (const TListFixtureCategory& c : ListFixtureCategories())
    kb.Exec({u"INSERT INTO Category (CA_KEY, CA_Name, CA_Parent1, CA_Parent2) VALUES (" + QuotedStr(c.Key) + u", " +
             QuotedStr(c.Name) + u", " + QuotedStr(c.Parent1) + u", " + QuotedStr(c.Parent2) + u")"});
  for (auto [key, name] : {std::pair{u"SU_1", u"Apfel"}, {u"SU_2", u"birne"}, {u"SU_3", u"Kirsche"},
                           {u"SU_4", u"\u00e4hnlich"}})
    kb.Exec({u"INSERT INTO Suchbegriffe (SU_KEY, SU_Name) VALUES (" + QuotedStr(key) + u", " + QuotedStr(name) + u")"});
  struct TEntry {
    const char16_t* Key;
    const char16_t* Name;
    const char16_t* Category;
    const char16_t* Keywords[3];
  };
  for (const TEntry& e : {TEntry{u"KL_1", u"Reise nach Rom", u"CA_T2", {u"SU_1", u"SU_2", u"SU_3"}},
                          {u"KL_2", u"rezept", u"CA_S2", {u"SU_2", u"", u""}},
                          {u"KL_3", u"Zebra", u"", {u"", u"", u""}},
                          {u"KL_4", u"\u00c4rger", u"CA_GONE", {u"SU_3", u"", u""}},
                          {u"KL_5", u"o'Brien", u"CA_T1", {u"", u"", u""}},
                          {u"KL_6", u"2 Birnen", u"CA_T2", {u"", u"SU_2", u""}},
                          {u"KL_7", u"10 \u00c4pfel", u"CA_T2", {u"SU_1", u"", u""}}})
    kb.Exec({u"INSERT INTO Knowledge (KL_KEY, KL_Name, KL_Inhalt, CA_KEY, SU_KEY1, SU_KEY2, SU_KEY3) VALUES (" +
             QuotedStr(e.Key) + u", " + QuotedStr(e.Name) + u", " + QuotedStr(std::u16string(u"Text of ") + e.Name) +
             u", " + QuotedStr(e.Category) + u", " + QuotedStr(e.Keywords[0]) + u", " + QuotedStr(e.Keywords[1]) +
             u", " + QuotedStr(e.Keywords[2]) + u")"});
  for (auto [key, entry, name] : {std::tuple{u"DO_1", u"KL_1", u"Plan.pdf"}, {u"DO_2", u"KL_5", u"Karte"}})
    kb.Exec({u"INSERT INTO Documents (DO_KEY, KL_KEY, DO_Name, DO_Desc) VALUES (" + QuotedStr(key) + u", " +
             QuotedStr(entry) + u", " + QuotedStr(name) + u", " + QuotedStr(u"") + u")"});
}

}  // namespace app::test
