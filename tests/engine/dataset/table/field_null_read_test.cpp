// A field's NULL test on a table component in every state a grid, a filter
// or an event handler asks it in: the browsed record's flags, the edit and
// insert buffers, calculated and lookup fields, a value being validated.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/base/variant.h"
#include "rtl/db/field/field.h"
#include "rtl/db/field/numeric_fields.h"
#include "rtl/db/field/string_fields.h"
#include "table_fixture.h"

namespace adl {
namespace {

class FieldNullReadTest : public test::TableTest {
protected:
  // Rows: 1 "a" 5 / 2 "" NULL (the empty text is stored as NULL) / 3 NULL 0.
  // Calc is set for odd ids; Kind looks the id up in a table holding 1 and 2.
  void SetUp() override {
    Kinds = test::NewMemoryTable({{u"Id", rtl::ftInteger}, {u"Kind", rtl::ftWideString, 8}});
    Kinds->Open();
    Kinds->AppendRecord({1, u"one"});
    Kinds->AppendRecord({2, u"two"});

    Table = test::NewMemoryTable(
        {{u"Id", rtl::ftInteger}, {u"Name", rtl::ftWideString, 8}, {u"Num", rtl::ftInteger}});
    for (int i = 0; i < Table->FieldDefs()->Count(); ++i) Table->FieldDefs()->Items(i)->CreateField();
    auto calc = std::make_unique<rtl::TIntegerField>();
    calc->SetFieldName(u"Calc");
    calc->SetFieldKind(rtl::fkCalculated);
    Table->Fields()->Add(std::move(calc));
    auto kind = std::make_unique<rtl::TWideStringField>();
    kind->SetFieldName(u"Kind");
    kind->SetSize(8);
    kind->SetFieldKind(rtl::fkLookup);
    kind->SetLookupDataSet(Kinds.get());
    kind->SetKeyFields(u"Id");
    kind->SetLookupKeyFields(u"Id");
    kind->SetLookupResultField(u"Kind");
    Table->Fields()->Add(std::move(kind));
    Table->OnCalcFields = [](rtl::TDataSet* ds) {
      const int id = ds->FieldByName(u"Id")->AsInteger();
      if (id % 2 == 1) ds->FieldByName(u"Calc")->SetAsInteger(id * 10);
    };
    Table->Open();
    Table->AppendRecord({1, u"a", 5});
    Table->AppendRecord({2, u"", rtl::Variant()});
    Table->AppendRecord({3, rtl::Variant(), 0});
    Table->First();
  }

  // 'N' for a NULL field, '.' for one with a value, in the order
  // Name, Num, Calc, Kind.
  std::string Nulls() {
    std::string pattern;
    for (const char16_t* name : {u"Name", u"Num", u"Calc", u"Kind"})
      pattern += Table->FieldByName(name)->IsNull() ? 'N' : '.';
    return pattern;
  }

  std::unique_ptr<TADLTable> Kinds;
  std::unique_ptr<TADLTable> Table;
};

TEST_F(FieldNullReadTest, BrowsedRecordsTellTheirNulls) {
  const std::vector<std::string> expected = {"....", "NNN.", "N..N"};
  std::vector<std::string> forward;
  for (Table->First(); !Table->Eof(); Table->Next()) forward.push_back(Nulls());
  EXPECT_EQ(forward, expected);
  std::vector<std::string> backward;
  for (Table->Last(); !Table->Bof(); Table->Prior()) backward.insert(backward.begin(), Nulls());
  EXPECT_EQ(backward, expected);
}

TEST_F(FieldNullReadTest, EditAndInsertBuffersTellTheirNulls) {
  struct TCase {
    const char* Name;
    void (*Act)(TADLTable&);
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"edit, nothing set", [](TADLTable& t) { t.Edit(); }, "...."},
      {"edit, text cleared", [](TADLTable& t) { t.Edit(), t.FieldByName(u"Name")->Clear(); }, "N..."},
      {"edit, number cleared", [](TADLTable& t) { t.Edit(), t.FieldByName(u"Num")->Clear(); }, ".N.."},
      {"edit, text set empty", [](TADLTable& t) { t.Edit(), t.FieldByName(u"Name")->SetAsString(u""); }, "N..."},
      {"edit cancelled", [](TADLTable& t) { t.Edit(), t.FieldByName(u"Name")->Clear(), t.Cancel(); }, "...."},
      {"insert, nothing set", [](TADLTable& t) { t.Insert(); }, "NNNN"},
      {"insert, text set", [](TADLTable& t) { t.Insert(), t.FieldByName(u"Name")->SetAsString(u"b"); }, ".NNN"},
      {"insert cancelled", [](TADLTable& t) { t.Insert(), t.FieldByName(u"Name")->Clear(), t.Cancel(); }, "...."},
      {"posted", [](TADLTable& t) { t.Edit(), t.FieldByName(u"Num")->Clear(), t.Post(); }, ".N.."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Table->First();
    c.Act(*Table);
    EXPECT_EQ(Nulls(), c.Expected);
    if (Table->State() != rtl::dsBrowse) Table->Cancel();
  }
}

TEST_F(FieldNullReadTest, FiltersAndHandlersReadTheirOwnValue) {
  Table->SetOnFilterRecord([](rtl::TDataSet* ds, bool& accept) { accept = ds->FieldByName(u"Name")->IsNull(); });
  Table->SetFiltered(true);
  EXPECT_EQ(test::Column(*Table, u"Id"), (std::vector<int>{2, 3}));
  Table->SetFiltered(false);

  // The record holds NULL; the handler sees the value being set.
  std::vector<bool> seen;
  Table->FieldByName(u"Num")->OnValidate = [&](rtl::TField* field) { seen.push_back(field->IsNull()); };
  Table->Locate(u"Id", rtl::Variant(2), {});
  Table->Edit();
  Table->FieldByName(u"Num")->SetAsInteger(4);
  Table->Post();
  EXPECT_EQ(seen, std::vector<bool>{false});
  EXPECT_EQ(Nulls(), "N.N.");
}

}  // namespace
}  // namespace adl
