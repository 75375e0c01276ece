// The dataset's definitions converted once per state of a table's shared
// definitions: datasets on one table get equal copies, never one object; a
// change of the table's definitions reaches the next open of any dataset;
// a dataset opened again shows the fields of what it opens then.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/text/code_page.h"
#include "definitions_fixture.h"

namespace adl::test {
namespace {

// Every definition list an open dataset keeps, as one line each.
std::vector<std::string> Shape(TADLTable& table) {
  std::string fields, advanced, indexes, foreignKeys;
  for (int i = 0; i < table.FieldDefs()->Count(); ++i) {
    const rtl::TFieldDef& def = *table.FieldDefs()->Items(i);
    fields += rtl::WideToUtf8(def.Name()) + ":" + std::to_string(def.DataType()) + ":" + std::to_string(def.Size()) +
              (def.Required() ? "!" : "") + " ";
  }
  for (int32_t i = 0; i < table.AdvFieldDefs().Count(); ++i) {
    const TADLAdvFieldDef& def = *table.AdvFieldDefs().GetDef(i);
    advanced += rtl::WideToUtf8(def.Name) + ":" + std::to_string(def.DataType) + (def.Required ? "!" : "") + " ";
  }
  const rtl::TIndexDefs& indexDefs = std::as_const(table).IndexDefs();
  for (int i = 0; i < indexDefs.Count(); ++i)
    indexes += rtl::WideToUtf8(indexDefs[i]->Name()) + "(" + rtl::WideToUtf8(indexDefs[i]->Fields()) + ") ";
  indexes += "/" + std::to_string(table.AdvIndexDefs().Count());
  for (int32_t i = 0; i < table.ForeignKeyDefs().Count(); ++i)
    foreignKeys += rtl::WideToUtf8(table.ForeignKeyDefs().GetDef(i)->Name) + " ";
  return {fields, advanced, indexes, foreignKeys};
}

using ConvertedDefinitions = TableFixture;

TEST_F(ConvertedDefinitions, DatasetsOnOneTableShareTheConversionNotTheirLists) {
  CreateParentAndChild();
  auto first = Table(u"Child");
  auto second = Table(u"Child");
  first->Open();
  second->Open();
  // Both cursors show the table's shared set, and the datasets read it alike.
  ASSERT_NE(first->Handle()->SharedDefinitionsInUse(), nullptr);
  EXPECT_EQ(first->Handle()->SharedDefinitionsInUse(), second->Handle()->SharedDefinitionsInUse());
  const std::vector<std::string> shape = Shape(*first);
  EXPECT_EQ(Shape(*second), shape);
  EXPECT_EQ(shape[3], "FK_Parent ");

  // One dataset's lists changed leave the other's and the next open's alone.
  first->FieldDefs()->Items(1)->SetRequired(true);
  first->RestructureFieldDefs().GetDef(1)->Name = u"Changed";
  first->EditAdvFieldDefs().GetDef(1)->Required = true;
  first->IndexDefs().Clear();
  first->EditForeignKeyDefs().Clear();
  EXPECT_EQ(Shape(*second), shape);
  auto third = Table(u"Child");
  third->Open();
  EXPECT_EQ(Shape(*third), shape);

  // A cursor that edits its own lists no longer shows the shared set; the
  // others still do, and still read the table's definitions.
  ASSERT_NE(second->Handle()->EditFieldDefs(), nullptr);
  EXPECT_EQ(second->Handle()->SharedDefinitionsInUse(), nullptr);
  EXPECT_EQ(third->Handle()->SharedDefinitionsInUse(), first->Handle()->SharedDefinitionsInUse());
  third->Close();
  third->Open();
  EXPECT_EQ(Shape(*third), shape);
}

TEST_F(ConvertedDefinitions, AChangedTableIsReadAgainOnTheNextOpen) {
  CreateParentAndChild();
  auto reader = Table(u"Child");
  auto changer = Table(u"Child");
  const auto shapeOnOpen = [&] {
    reader->Open();
    std::vector<std::string> shape = Shape(*reader);
    reader->Close();
    return shape;
  };
  struct TCase {
    const char* Change;
    std::function<void()> Make;
    std::vector<std::string> Expected;
  };
  const std::string f = ":" + std::to_string(rtl::ftInteger) + ":0";
  const std::string a = ":" + std::to_string(aftInteger);
  const std::vector<TCase> cases = {
      {"none", [] {},
       {"Id" + f + "! ParentId" + f + " ", "Id" + a + "! ParentId" + a + " ", "PK(Id) /1", "FK_Parent "}},
      {"drop a foreign key", [&] { changer->DeleteConstraint(u"FK_Parent", false); },
       {"Id" + f + "! ParentId" + f + " ", "Id" + a + "! ParentId" + a + " ", "PK(Id) /1", ""}},
      {"rename a field", [&] { changer->RenameField(u"ParentId", u"Owner"); },
       {"Id" + f + "! Owner" + f + " ", "Id" + a + "! Owner" + a + " ", "PK(Id) /1", ""}},
      {"add an index", [&] { changer->AddIndex(u"ByOwner", u"Owner", {}); },
       {"Id" + f + "! Owner" + f + " ", "Id" + a + "! Owner" + a + " ", "PK(Id) ByOwner(Owner) /2", ""}},
      {"drop an index", [&] { changer->DeleteIndex(u"ByOwner"); },
       {"Id" + f + "! Owner" + f + " ", "Id" + a + "! Owner" + a + " ", "PK(Id) /1", ""}},
  };
  for (const TCase& c : cases) {
    // Read before the change too, so that the change has a conversion to
    // outdate.
    shapeOnOpen();
    c.Make();
    EXPECT_EQ(shapeOnOpen(), c.Expected) << c.Change;
  }

  // A restructure adding a column.
  changer->Open();
  changer->Close();
  changer->RestructureFieldDefs().Add(u"Note", aftString, 12, false);
  std::string log;
  ASSERT_TRUE(changer->RestructureTable(log)) << log;
  const std::vector<std::string> restructured = shapeOnOpen();
  EXPECT_EQ(restructured[1], "Id" + a + "! Owner" + a + " Note:" + std::to_string(aftString) + " ");
}

// The index definitions' names, as one line.
std::string IndexNames(const rtl::TIndexDefs& defs) {
  std::string names;
  for (int i = 0; i < defs.Count(); ++i) names += rtl::WideToUtf8(defs[i]->Name()) + " ";
  return names;
}

// An open copies IndexDefs from the table's converted set when they are
// first read: opens in between without a read, a change of the table, the
// restructure copy and the change report all see what an open copying at
// once would.
TEST_F(ConvertedDefinitions, IndexDefsReadLateShowTheLastOpen) {
  CreateParentAndChild();
  auto table = Table(u"Child");
  auto changer = Table(u"Child");
  table->Open();
  EXPECT_TRUE(table->StoreDefs());  // the copy is reported as a change when the open makes it due
  table->Close();
  changer->AddIndex(u"ByParent", u"ParentId", {});
  table->Open();
  table->Close();
  EXPECT_EQ(IndexNames(std::as_const(*table).IndexDefs()), "PK ByParent ");
  EXPECT_TRUE(table->IndexDefs().Updated());

  // The restructure copy taken before IndexDefs were read, and an open
  // whose copy is never taken before the next open replaces it.
  table->Open();
  EXPECT_EQ(IndexNames(table->RestructureIndexDefs()), "PK ByParent ");
  table->Close();
  table->Open();
  table->Close();
  changer->DeleteIndex(u"ByParent");
  table->Open();
  EXPECT_EQ(IndexNames(table->IndexDefs()), "PK ");
  table->Close();

  // A closed table's definitions read on demand are copied at once.
  auto closed = Table(u"Child");
  EXPECT_EQ(closed->IndexDefs().FindIndexForFields(u"Id")->Name(), u"PK");
  EXPECT_FALSE(closed->StoreDefs());
}

// The fields an open dataset shows, as one line: name, type, size, required
// flag and field number.
std::string FieldsOf(const TADLTable& table) {
  std::string fields;
  for (const auto& field : *table.Fields())
    fields += rtl::WideToUtf8(field->FieldName()) + ":" + std::to_string(field->DataType()) + ":" +
              std::to_string(field->Size()) + (field->Required() ? "!" : "") + "#" + std::to_string(field->FieldNo()) +
              " ";
  return fields;
}

TEST_F(ConvertedDefinitions, AReopenedDatasetShowsTheFieldsOfWhatItOpens) {
  CreateParentAndChild();
  auto table = Table(u"Child");
  auto changer = Table(u"Child");
  const auto shapeOnOpen = [&] {
    table->Open();
    std::vector<std::string> shape = Shape(*table);
    shape.push_back(FieldsOf(*table));
    table->Close();
    EXPECT_EQ(table->FieldCount(), 0);
    return shape;
  };
  const std::string i = ":" + std::to_string(rtl::ftInteger) + ":0";
  const std::vector<std::string> child = shapeOnOpen();
  EXPECT_EQ(child[0], "Id" + i + "! ParentId" + i + " ");
  EXPECT_EQ(child[4], "Id" + i + "!#1 ParentId" + i + "#2 ");
  // The same definitions again, and again after the caller changed the
  // closed dataset's copy of them: the table's are shown.
  EXPECT_EQ(shapeOnOpen(), child);
  table->FieldDefs()->Items(1)->SetRequired(true);
  EXPECT_EQ(shapeOnOpen(), child);

  // Another table through the same dataset, and back.
  table->SetTableName(u"Parent");
  const std::string name = ":" + std::to_string(rtl::ftString) + ":20";
  EXPECT_EQ(shapeOnOpen()[4], "Id" + i + "!#1 Name" + name + "#2 ");
  table->SetTableName(u"Child");
  EXPECT_EQ(shapeOnOpen(), child);

  // The table changed, then restructured with a new column.
  changer->DeleteConstraint(u"FK_Parent", false);
  changer->RenameField(u"ParentId", u"Owner");
  EXPECT_EQ(shapeOnOpen()[4], "Id" + i + "!#1 Owner" + i + "#2 ");
  changer->Open();
  changer->Close();
  changer->RestructureFieldDefs().Add(u"Note", aftString, 12, false);
  std::string log;
  ASSERT_TRUE(changer->RestructureTable(log)) << log;
  EXPECT_EQ(shapeOnOpen()[4], "Id" + i + "!#1 Owner" + i + "#2 Note:" + std::to_string(rtl::ftString) + ":12#3 ");
}

TEST_F(ConvertedDefinitions, PersistentAndCalculatedFieldsStayAcrossReopens) {
  CreateParentAndChild();
  auto table = Table(u"Child");
  table->FieldDefs()->Update();
  rtl::TField* id = table->FieldDefs()->Find(u"Id")->CreateField();
  auto twice = std::make_unique<rtl::TIntegerField>();
  twice->SetFieldName(u"Twice");
  twice->SetFieldKind(rtl::fkCalculated);
  rtl::TField* calculated = table->Fields()->Add(std::move(twice));
  table->OnCalcFields = [](rtl::TDataSet* ds) {
    ds->FieldByName(u"Twice")->SetAsInteger(2 * ds->FieldByName(u"Id")->AsInteger());
  };
  for (int open = 0; open < 2; ++open) {
    table->Open();
    // The caller's fields only, the same objects, bound again.
    ASSERT_EQ(table->FieldCount(), 2);
    EXPECT_EQ(table->Fields()->Fields(0), id);
    EXPECT_EQ(table->Fields()->Fields(1), calculated);
    EXPECT_EQ(id->FieldNo(), 1);
    EXPECT_EQ(calculated->FieldNo(), -1);
    EXPECT_EQ(table->FindField(u"ParentId"), nullptr);
    EXPECT_EQ(calculated->AsInteger(), 20);
    table->Next();
    EXPECT_EQ(calculated->AsInteger(), 22);
    table->Close();
    EXPECT_EQ(table->FieldCount(), 2);
  }
}

}  // namespace
}  // namespace adl::test
