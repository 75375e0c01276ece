/*
 * Checks the collections that describe a dataset's columns and indexes. The field definition tests
 * cover lookup by name, refused names and the notice a dataset gets when its definitions change.
 * The index tests look for the index that serves a list of fields, where the order of the
 * definitions and the options of each index decide the result, and copy one collection into
 * another.
 */
#include <gtest/gtest.h>

#include "support/memory_data_set.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"

namespace {

using namespace rtl;
using rtl::testing::TMemoryDataSet;

TEST(FieldDefs, AddFindAndNamesIgnoringCase) {
  TMemoryDataSet ds;
  ds.SetName(u"Table1");
  TFieldDefs& defs = *ds.FieldDefs();
  defs.Add(u"ID", ftInteger, 0, true);
  defs.Add(u"Name", ftString, 40);
  EXPECT_EQ(defs.IndexOf(u"name"), 1);
  EXPECT_EQ(defs.IndexOf(u"nope"), -1);
  EXPECT_EQ(defs.Find(u"NAME")->Size(), 40);
  // Positions count from 0 but field numbers from 1, so ID is at index 0 and has FieldNo 1.
  EXPECT_EQ(defs.Find(u"id")->FieldNo(), 1);
  EXPECT_TRUE(defs[0]->Required());
  try {
    defs.Find(u"Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Table1: Field 'Nope' not found");
  }
  // Names must be unique regardless of case and must not be empty, on adding as well as on
  // renaming. A refused call leaves the count at 2.
  EXPECT_THROW(defs.Add(u"id", ftString, 5), EDatabaseError);
  EXPECT_THROW(defs.Add(u"", ftString, 5), EDatabaseError);
  EXPECT_THROW(defs[1]->SetName(u"ID"), EDatabaseError);
  EXPECT_EQ(defs.Count(), 2);
}

TEST(FieldDefs, ChangesFromOutsideAreReportedButNotTheDataSetsOwnRefill) {
  struct Watched : TMemoryDataSet {
    int changes = 0;
    // Replaces the base reaction and just counts, so the two Add calls give 2 and a refill that
    // reported itself would raise it.
    void DefChanged(TDefCollection*) override { ++changes; }
  } ds;
  ds.FieldDefs()->Add(u"A", ftInteger);
  ds.FieldDefs()->Add(u"B", ftInteger);
  EXPECT_EQ(ds.changes, 2);
  // Update reads the definitions from the table (opening it for that).
  ds.FieldDefs()->Update();
  EXPECT_TRUE(ds.FieldDefs()->Updated());
  EXPECT_EQ(ds.Log, (std::vector<std::string>{"InternalInitFieldDefs", "InternalClose"}));
  EXPECT_EQ(ds.changes, 2);
  ds.FieldDefs()->Update();  // up to date: nothing happens
  EXPECT_EQ(ds.Log.size(), 2u);
}

struct IndexCase {
  const char16_t* fields;
  const char16_t* expected;  // index name, or nullptr for none
};

TEST(IndexDefs, FindIndexForFieldsPrefersExactThenLeadingFieldsAndSkipsDescending) {
  TMemoryDataSet ds;
  TIndexDefs defs(&ds);
  defs.Add(u"ByNameDesc", u"Name", {ixDescending});
  defs.Add(u"ByExpr", u"City", {ixExpression});
  defs.Add(u"ByNameCity", u"Name;City", {});
  defs.Add(u"ByName", u"NAME", {ixCaseInsensitive});
  defs.Add(u"ByNameCityZip", u"Name;City;Zip", {ixUnique});
  defs.Add(u"ByNamesake", u"Namesake", {});
  const IndexCase cases[] = {
      {u"name", u"ByName"},                // exact wins over an earlier leading match
      {u"Name;City", u"ByNameCity"},       // exact
      {u"name;city;zip", u"ByNameCityZip"},
      {u"Name;Ci", nullptr},               // a leading part must end at a ";"
      {u"City", nullptr},                  // expression indexes are skipped
      {u"Names", nullptr},
      {u"Namesake", u"ByNamesake"},
  };
  for (const IndexCase& c : cases) {
    TIndexDef* def = defs.GetIndexForFields(c.fields, false);
    if (c.expected == nullptr) {
      EXPECT_EQ(def, nullptr) << std::string(c.fields, c.fields + std::char_traits<char16_t>::length(c.fields));
      // GetIndexForFields answers nullptr when nothing fits, while FindIndexForFields raises an
      // error for the same fields.
      EXPECT_THROW(defs.FindIndexForFields(c.fields), EDatabaseError);
    } else {
      ASSERT_NE(def, nullptr);
      EXPECT_EQ(def->Name(), c.expected);
      EXPECT_EQ(defs.FindIndexForFields(c.fields), def);
    }
  }
  // Leading-part match when no index has exactly the fields.
  defs.Delete(defs.IndexOf(u"ByName"));
  // ByNameDesc comes earlier but is descending; ByNameCity is the next one starting with Name,
  // ahead of ByNameCityZip.
  EXPECT_EQ(defs.FindIndexForFields(u"Name")->Name(), u"ByNameCity");
  // With the case rule only case-insensitive indexes count.
  EXPECT_EQ(defs.GetIndexForFields(u"Name;City", true), nullptr);
}

TEST(IndexDefs, AssignCopiesEveryProperty) {
  TMemoryDataSet ds;
  TIndexDefs from(&ds);
  TIndexDef* def = from.Add(u"PK", u"A;B", {ixPrimary, ixUnique});
  def->SetDescFields(u"B");
  def->SetCaseInsFields(u"A");
  TIndexDefs to(&ds);
  to.Add(u"Old", u"X", {});
  // Assign replaces the target's contents, so this entry must be gone afterwards.
  to.Assign(from);
  ASSERT_EQ(to.Count(), 1);
  EXPECT_EQ(to[0]->Name(), u"PK");
  EXPECT_EQ(to[0]->Fields(), u"A;B");
  EXPECT_EQ(to[0]->Options(), (TIndexOptions{ixPrimary, ixUnique}));
  EXPECT_EQ(to[0]->DescFields(), u"B");
  EXPECT_EQ(to[0]->CaseInsFields(), u"A");
  EXPECT_THROW(to.Find(u"Old"), EDatabaseError);
}

}  // namespace
