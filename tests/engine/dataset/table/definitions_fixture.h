// A disk database of its own for each test of the table component's
// definition changes, and small tables in it: "Parent" (Id primary, Name)
// and "Child" (Id primary, ParentId referencing Parent), made and filled
// through the table component itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "support/temp_dir.h"

namespace adl::test {

class TableFixture : public ::testing::Test {
protected:
  static constexpr const char* DatabaseName = "DB_TABLES";

  TableFixture() {
    FDatabase = std::make_unique<TADLDatabase>(nullptr);
    FDatabase->SetDatabaseName(DatabaseName);
    FDatabase->SetDatabaseFileName(FDir.File("tables.adb"));
    FDatabase->CreateDatabase();
    FDatabase->Open();
  }
  ~TableFixture() override { FDatabase->Close(); }

  std::unique_ptr<TADLTable> Table(std::u16string_view name) {
    auto table = std::make_unique<TADLTable>(nullptr);
    table->SetDatabaseName(DatabaseName);
    table->SetTableName(name);
    return table;
  }

  // Id (integer, primary index "PK") and the given columns.
  // Keeps the foreign keys given.
  void Create(TADLTable& table, const std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>& columns) {
    table.FieldDefs()->Clear();
    table.EditAdvFieldDefs().Clear();
    table.IndexDefs().Clear();
    table.EditAdvFieldDefs().Add(u"Id", aftInteger, 0, true);
    for (const auto& [name, type] : columns)
      table.EditAdvFieldDefs().Add(name, type, type == aftString ? 20 : 0, false);
    table.IndexDefs().Add(u"PK", u"Id", rtl::TIndexOptions{rtl::ixPrimary});
    table.CreateTable();
  }

  void CreateParentAndChild(int parents = 3) {
    auto parent = Table(u"Parent");
    Create(*parent, {{u"Name", aftString}});
    parent->Open();
    for (int id = 1; id <= parents; ++id) Append(*parent, id, u"p" + rtl::AnsiToWide(std::to_string(id)));
    parent->Close();
    auto child = Table(u"Child");
    child->ClearDefinitions();
    child->EditForeignKeyDefs().Add(u"FK_Parent", u"ParentId", u"Parent", fkmtDefault, fkaDefault, fkaDefault);
    Create(*child, {{u"ParentId", aftInteger}});
    child->Open();
    Append(*child, 10, 1);
    Append(*child, 11, 2);
    child->Close();
  }

  static void Append(TADLTable& table, int id, const std::u16string& name) {
    table.Append();
    table.FieldByName(u"Id")->SetAsInteger(id);
    table.Fields()->Fields(1)->SetAsString(name);
    table.Post();
  }
  static void Append(TADLTable& table, int id, int second) {
    table.Append();
    table.FieldByName(u"Id")->SetAsInteger(id);
    table.Fields()->Fields(1)->SetAsInteger(second);
    table.Post();
  }

  // Every record as "value|value|..." in the table's order, NULL as "-".
  std::vector<std::string> Rows(std::u16string_view name) {
    auto table = Table(name);
    table->Open();
    std::vector<std::string> rows;
    for (table->First(); !table->Eof(); table->Next()) {
      std::string row;
      for (int i = 0; i < table->FieldCount(); ++i) {
        rtl::TField* field = table->Fields()->Fields(i);
        row += (i > 0 ? "|" : "") + (field->IsNull() ? std::string("-") : rtl::WideToUtf8(field->AsString()));
      }
      rows.push_back(row);
    }
    table->Close();
    return rows;
  }

  std::vector<std::u16string> FieldNames(std::u16string_view name) {
    auto table = Table(name);
    table->Open();
    std::vector<std::u16string> names;
    for (int i = 0; i < table->FieldCount(); ++i) names.push_back(table->Fields()->Fields(i)->FieldName());
    table->Close();
    return names;
  }

  // The names of the database's tables and views that begin with prefix.
  std::vector<std::u16string> TablesLike(std::u16string_view prefix) {
    TADLWideStringList list;
    FDatabase->Handle()->GetTablesList(list);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list.Strings(i).starts_with(prefix)) names.push_back(list.Strings(i));
    return names;
  }

  TempDir FDir;
  std::unique_ptr<TADLDatabase> FDatabase;
};

}  // namespace adl::test
