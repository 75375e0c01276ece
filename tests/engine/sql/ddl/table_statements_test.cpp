// The table and index statements: the element grammar's readings and
// refusals as a table of cases, the program's own schema statements on the
// built-in memory database, ALTER TABLE's actions on a populated table, and
// CREATE / DROP INDEX.
#include "engine/sql/ddl/table_statements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "engine/storage/export/sql_export.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/ddl/index_statements.h"
#include "engine/sql/processor/command_dispatch.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_statements.h"
#include "support/parsed_statement.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::ParseStatement;
using test::RaisedBy;

// The cast is unchecked: the command must come from a statement that parses to a table
// manipulation. The reference is into the command, which has to outlive it.
const TADLDDLTableManipulation& Table(const std::unique_ptr<TADLSQLCommand>& command) {
  return static_cast<const TADLDDLTableManipulation&>(*command);
}

TEST(TableElementGrammar, ColumnsTypesAndOptions) {
  struct TCase {
    const char16_t* Column;
    TADLAdvancedFieldType Type;
    int32_t Length;
    // Tells a column that says NULL from one that says nothing: "b Boolean NULL" gives true here
    // and false in Required, "[NT_Memo] Memo" gives false in both.
    bool RequiredGiven;
    bool Required;
  };
  // DECIMAL and NUMERIC become the column type their precision calls for: 3 digits give a
  // smallint, 9 an integer, 10 a large integer, and a scale of 2 gives extended. Without a
  // precision the type is integer, and a scale of 0 counts as none. Length stays 0 for types that
  // take no size.
  for (const TCase& c : {TCase{u"[NT_KEY] Char(25) NOT NULL", aftChar, 25, true, true},
                         {u"[NT_Memo] Memo", aftMemo, 0, false, false},
                         {u"b Boolean NULL", aftBoolean, 0, true, false},
                         {u"g GUID", aftChar, 38, false, false},
                         {u"d DECIMAL", aftInteger, 0, false, false},
                         {u"d DECIMAL(3)", aftSmallint, 0, false, false},
                         {u"d NUMERIC(9,0)", aftInteger, 0, false, false},
                         {u"d NUMERIC(10)", aftLargeint, 0, false, false},
                         {u"d DECIMAL(10,2)", aftExtended, 0, false, false},
                         {u"v VarBytes(6)", aftVarBytes, 6, false, false},
                         {u"x INTEGER CONSTRAINT c NOT NULL", aftInteger, 0, true, true},
                         {u"a AUTOINC(BYTE, INCREMENT 2, NOMAXVALUE)", aftAutoIncByte, 0, false, false}}) {
    // Each column is parsed as the only one of its table, so definition 0 is the one under test.
    auto command = ParseStatement(u"CREATE TABLE t (" + std::u16string(c.Column) + u")");
    const TSQLFieldDef& def = *Table(command).SQLFieldDefs().GetDef(0);
    EXPECT_EQ(def.FieldType, c.Type) << rtl::WideToUtf8(c.Column);
    EXPECT_EQ(def.Length, c.Length) << rtl::WideToUtf8(c.Column);
    EXPECT_EQ(def.newRequired, c.RequiredGiven) << rtl::WideToUtf8(c.Column);
    EXPECT_EQ(def.Required, c.Required) << rtl::WideToUtf8(c.Column);
    EXPECT_TRUE(Table(command).ForeignKeyDefs() == nullptr) << rtl::WideToUtf8(c.Column);
  }
  auto autoinc = ParseStatement(u"CREATE TABLE t (a AUTOINC(BYTE, INCREMENT 2, NOMAXVALUE), n INTEGER DEFAULT 2+3)");
  const TSQLFieldDef& counter = *Table(autoinc).SQLFieldDefs().GetDef(0);
  // INCREMENT is kept as given. NOMAXVALUE is stored as the largest 64-bit value even though the
  // counter is a BYTE.
  EXPECT_EQ(counter.AutoincIncrement, 2);
  EXPECT_EQ(counter.AutoincMaxValue, std::numeric_limits<int64_t>::max());
  const TSQLFieldDef& withDefault = *Table(autoinc).SQLFieldDefs().GetDef(1);
  EXPECT_TRUE(withDefault.newDefaultValue);
  // The default is worked out while parsing: 2+3 is held as the 32-bit integer 5, not as an
  // expression.
  EXPECT_EQ(withDefault.DefaultValue.DataType(), bftSignedInt32);
  EXPECT_EQ(withDefault.DefaultValue.AsInteger(), 5);

  auto unique = ParseStatement(u"CREATE TABLE t (x INTEGER NOT NULL CONSTRAINT c UNIQUE)");
  // The constraint that follows NOT NULL must not undo it. UNIQUE on a column is recorded by the
  // column's name, not by the constraint's name c.
  EXPECT_TRUE(Table(unique).SQLFieldDefs().GetDef(0)->Required);
  EXPECT_EQ(Table(unique).UniqueFields(), std::vector<std::u16string>{u"x"});
}

TEST(TableElementGrammar, KeysAndForeignKeys) {
  auto named = ParseStatement(u"CREATE TABLE t (a INTEGER, PRIMARY KEY [IDX_PRIMARY] (a DESC), b INTEGER)");
  // The name stays although an element follows the key.
  EXPECT_EQ(Table(named).PrimaryIndexName(), u"IDX_PRIMARY");
  // The size is asserted because the next line reads element 0.
  ASSERT_EQ(Table(named).PrimaryKeyFields().size(), 1u);
  EXPECT_TRUE(Table(named).PrimaryKeyFields()[0].desc);

  // The key names a column b that the table does not define, and parsing still succeeds: at this
  // stage the names are only collected.
  auto fk = ParseStatement(
      u"CREATE TABLE t (a INTEGER, CONSTRAINT f FOREIGN KEY (a, b) REFERENCES r ON DELETE CASCADE ON UPDATE SET NULL)");
  ASSERT_NE(Table(fk).ForeignKeyDefs(), nullptr);
  const TADLForeignKeyDef& def = *Table(fk).ForeignKeyDefs()->GetDef(0);
  EXPECT_EQ(def.Name, u"f");
  // Several key columns are held in one string joined by semicolons, which is why a name
  // containing one cannot serve as a key column; see [x;y] among the refusals.
  EXPECT_EQ(def.Columns, u"a;b");
  EXPECT_EQ(def.ReferencedTableName, u"r");
  EXPECT_EQ(def.DeleteAction, fkaCascade);
  EXPECT_EQ(def.UpdateAction, fkaSetNull);
}

// Each case must stop with its exact code, not merely fail, because the code tells where the
// reading ended. For CREATE INDEX a 5 in place of the index name gives 30269, in place of the
// table 30272 and in place of a column 30274, while a missing parenthesis gives 30273.
TEST(TableElementGrammar, Refusals) {
  struct TCase {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TCase& c : {TCase{u"CREATE TABLE t (v VARCHAR)", 30233},
                         {u"CREATE TABLE t (i INT)", 30232},
                         {u"CREATE TABLE t (d DECIMAL(10 x))", 12518},
                         {u"CREATE TABLE t (a AUTOINC(FLOAT))", 30295},
                         {u"CREATE TABLE t (a AUTOINCINTEGER(BYTE))", 30294},
                         {u"CREATE TABLE t (a INTEGER DEFAULT 1 DEFAULT 2)", 30299},
                         {u"CREATE TABLE t (a INTEGER NOT 5)", 30237},
                         {u"CREATE TABLE t (a INTEGER NOT DEFAULT)", 2011},
                         {u"CREATE TABLE t (a INTEGER, CONSTRAINT c UNIQUE (a))", 30228},
                         // A column list after the referenced table is refused where
                         // it stands.
                         {u"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES r (id))", 30229},
                         {u"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES r ON DELETE CASCADE ON DELETE NO ACTION)",
                          11473},
                         {u"CREATE TABLE t (a INTEGER) COMMENT 5", 11963},
                         // Clauses the grammar does not know are refused, not skipped.
                         {u"CREATE TABLE t (x INTEGER REFERENCES r)", 30229},
                         {u"CREATE TABLE t (x INTEGER AUTO_INCREMENT)", 30229},
                         // One leftover token is refused as well as two.
                         {u"CREATE TABLE t (a INTEGER) x", 30246},
                         {u"DROP TABLE t RESTRICT x", 30246},
                         // A key over a name the ANSI code page cannot carry.
                         {u"CREATE TABLE t ([\u0416] INTEGER, PRIMARY KEY ([\u0416]))", 30244},
                         {u"CREATE TABLE t ([x;y] INTEGER UNIQUE)", 30244},
                         {u"ALTER TABLE t ADD x INTEGER", 30226},
                         {u"ALTER TABLE t DROP CONSTRAINT c KEEP", 11496},
                         {u"RENAME a b", 30355},
                         {u"CREATE UNIQUE TABLE x", 30268},
                         {u"CREATE INDEX ix t (a)", 30270},
                         {u"CREATE INDEX ix FOR t (a)", 30271},
                         {u"DROP INDEX ix", 30279},
                         {u"CREATE UNIQUE 5", 30267},
                         {u"CREATE INDEX 5", 30269},
                         {u"CREATE INDEX ix ON 5", 30272},
                         {u"CREATE INDEX ix ON t a", 30273},
                         {u"CREATE INDEX ix ON t (5)", 30274},
                         {u"DROP INDEX", 30278},
                         {u"DROP INDEX t ix", 30280},
                         {u"DROP INDEX t.", 30281}})
    EXPECT_EQ(CodeOf([&] { ParseStatement(c.Sql); }), c.Code) << rtl::WideToUtf8(c.Sql);
  // COMMENT NULL is accepted and leaves an empty comment, whereas COMMENT 5 in the table above is
  // refused with 11963.
  auto comment = ParseStatement(u"CREATE TABLE t (a INTEGER) COMMENT NULL");
  EXPECT_TRUE(Table(comment).Comment().empty());
}

// Statements run through a query on the built-in memory database.
class TableStatementsTest : public test::TMemoryStatementTest {};

TEST_F(TableStatementsTest, TheProgramsSchemaStatements) {
  // Kept in a variable because the same statement is run a second time below and must then be
  // refused.
  const std::u16string dbUpdate =
      u"CREATE TABLE DBUpdate ([DU_Release] Integer NOT NULL, [DU_StartDate] DateTime, [DU_EndDate] DateTime, "
      u"[DU_Success] Boolean, [DU_Memo] Memo, PRIMARY KEY [IDX_PRIMARY] (DU_Release DESC))";
  Run(dbUpdate);
  Run(u"CREATE TABLE Notiz ([NT_KEY] Char(25) NOT NULL, [NT_Memo] Memo, PRIMARY KEY [IDX_PRIMARY] (NT_KEY))");
  {
    // The block closes the table again before further statements run on the database.
    auto table = Open(u"DBUpdate");
    EXPECT_EQ(table->AdvFieldDefs().Count(), 5);
    EXPECT_EQ(table->AdvFieldDefs().GetDef(0)->DataType, aftInteger);
    EXPECT_TRUE(table->AdvFieldDefs().GetDef(0)->Required);
    // The index definitions are refreshed before the lookup by name.
    table->IndexDefs().Update();
    const rtl::TIndexDef* primary = table->IndexDefs().Find(u"IDX_PRIMARY");
    EXPECT_TRUE(primary->Options().Contains(rtl::ixPrimary));
    EXPECT_EQ(primary->Fields(), u"DU_Release");
    // A descending column is listed in both Fields and DescFields, not moved from one to the
    // other.
    EXPECT_EQ(primary->DescFields(), u"DU_Release");
  }
  EXPECT_EQ(CodeOf([&] { Run(dbUpdate); }), 30247);
  // With IF NOT EXISTS the existing table is enough, even though the columns listed here differ
  // from its own.
  Run(u"CREATE TABLE IF NOT EXISTS DBUpdate (a INTEGER)");

  Run(u"CREATE TABLE Options (OP_Key Integer NOT NULL, OP_Name VarChar(20), PRIMARY KEY (OP_Key))");
  {
    auto table = Open(u"Options");
    // The row goes in before the column is added, so that ALTER TABLE has data to carry over.
    table->Append();
    table->FieldByName(u"OP_Key")->SetAsInteger(1);
    table->FieldByName(u"OP_Name")->SetAsString(u"one");
    table->Post();
  }
  Run(u"ALTER TABLE Options ADD COLUMN (OP_OutlookMail Boolean)");
  {
    auto table = Open(u"Options");
    EXPECT_EQ(table->AdvFieldDefs().Count(), 3);
    EXPECT_EQ(table->AdvFieldDefs().GetDef(2)->DataType, aftBoolean);
    // Asserted, since the next line reads the current record and needs one.
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldByName(u"OP_Name")->AsString(), u"one");
  }
  // A failed ALTER TABLE raises 30265 as its own code and puts the cause into the message text.
  // That is why 30351 is searched for in the message rather than compared with NativeError.
  const EADLException again = RaisedBy([&] { Run(u"ALTER TABLE Options ADD COLUMN (OP_OutlookMail Boolean)"); });
  EXPECT_EQ(again.NativeError(), 30265);
  EXPECT_NE(again.Message().find(u"Field by name 'OP_OutlookMail' already exists"), std::u16string::npos);
  EXPECT_NE(again.Message().find(u"30351"), std::u16string::npos);
}

// The actions build on each other: later statements use the names and sizes that earlier ones
// left, so their order cannot be changed freely. The single row with k = 7 has to survive them up
// to EMPTY TABLE.
TEST_F(TableStatementsTest, AlterActions) {
  Run(u"CREATE TABLE T (k INTEGER NOT NULL, a INTEGER, b INTEGER, "
      u"x VARCHAR(10) NOT NULL DEFAULT 'd', PRIMARY KEY (k))");
  {
    auto table = Open(u"T");
    table->Append();
    table->FieldByName(u"k")->SetAsInteger(7);
    table->FieldByName(u"x")->SetAsString(u"seven");
    table->Post();
  }
  // One DROP COLUMN takes a list. Dropping a again then fails, which shows the first statement
  // removed it.
  Run(u"ALTER TABLE T DROP COLUMN a, b");
  const EADLException missing = RaisedBy([&] { Run(u"ALTER TABLE T DROP COLUMN a"); });
  EXPECT_EQ(missing.NativeError(), 30265);
  EXPECT_NE(missing.Message().find(u"30349"), std::u16string::npos);

  // MODIFY does not create a column it cannot find; the cause, 30259, is again inside the message
  // of 30265.
  const EADLException unknown = RaisedBy([&] { Run(u"ALTER TABLE T MODIFY (nosuch VARCHAR(40))"); });
  EXPECT_EQ(unknown.NativeError(), 30265);
  EXPECT_NE(unknown.Message().find(u"30259"), std::u16string::npos) << rtl::WideToUtf8(unknown.Message());
  // Only the type and size are given here. The NOT NULL and the default from CREATE TABLE must
  // stay, which is checked below under the new name y.
  Run(u"ALTER TABLE T MODIFY (x VARCHAR(40))");
  Run(u"ALTER TABLE T RENAME COLUMN x TO y");
  Run(u"ALTER TABLE T ADD (n INTEGER UNIQUE)");
  {
    auto table = Open(u"T");
    // Four columns less a and b, plus n, make three. Asserted because the lookups that follow
    // depend on the changes having worked.
    ASSERT_EQ(table->AdvFieldDefs().Count(), 3);
    // The former column x, found by the name it got from RENAME COLUMN.
    const TADLAdvFieldDef& x = *table->AdvFieldDefs().Find(u"y");
    EXPECT_EQ(x.Size, 40);
    EXPECT_TRUE(x.Required);
    EXPECT_FALSE(x.DefaultValue().IsNull());
    EXPECT_EQ(table->FieldByName(u"y")->AsString(), u"seven");
    table->IndexDefs().Update();
    // Only the start of the generated index name is compared; the rest of it is not fixed by the
    // test.
    bool uniqueMade = false;
    for (int i = 0; i < table->IndexDefs().Count(); ++i)
      uniqueMade |= table->IndexDefs()[i]->Name().starts_with(u"C_Unique$n");
    EXPECT_TRUE(uniqueMade);
  }
  Run(u"RENAME TABLE T TO U");
  EXPECT_TRUE(Open(u"U")->Active());
  Run(u"EMPTY TABLE U");
  EXPECT_EQ(Open(u"U")->RecordCount(), 0);
  // After the rename T is gone, so EMPTY TABLE raises 12457 for it; with IF EXISTS the same
  // statement passes.
  EXPECT_EQ(CodeOf([&] { Run(u"EMPTY TABLE T"); }), 12457);
  Run(u"EMPTY TABLE IF EXISTS T");
  Run(u"DROP TABLE U");
  // The second DROP TABLE finds no U and raises nothing, unlike EMPTY TABLE on a missing table.
  Run(u"DROP TABLE U");
}

TEST_F(TableStatementsTest, CreateAndDropIndex) {
  Run(u"CREATE TABLE I (a INTEGER, b VARCHAR(10))");
  Run(u"CREATE UNIQUE INDEX ix ON I (a DESC, b NOCASE)");
  // IF NOT EXISTS goes by the index name alone: the different column list is ignored, and the
  // checks below still find a;b, descending on a, unique.
  Run(u"CREATE INDEX IF NOT EXISTS ix ON I (b)");
  {
    auto table = Open(u"I");
    table->IndexDefs().Update();
    const rtl::TIndexDef* index = table->IndexDefs().Find(u"ix");
    EXPECT_EQ(index->Fields(), u"a;b");
    EXPECT_EQ(index->DescFields(), u"a");
    EXPECT_EQ(index->CaseInsFields(), u"b");
    EXPECT_TRUE(index->Options().Contains(rtl::ixUnique));
  }
  // The index is named together with its table; a bare index name is refused with 30279.
  Run(u"DROP INDEX I.ix");
  Run(u"DROP INDEX IF EXISTS I.ix");
  // MEMORY names the table of the query's memory database.
  Run(u"CREATE INDEX mx ON MEMORY I (b DESC)");
  // Opened after mx was made, so that the definitions read here include it.
  auto table = Open(u"I");
  table->IndexDefs().Update();
  EXPECT_LT(table->IndexDefs().IndexOf(u"ix"), 0);
  EXPECT_EQ(table->IndexDefs().Find(u"mx")->DescFields(), u"b");
  // The table is closed while its index is dropped, then the same object is opened again to see
  // the change.
  table->Close();
  Run(u"DROP INDEX MEMORY I.mx");
  table->Open();
  table->IndexDefs().Update();
  EXPECT_LT(table->IndexDefs().IndexOf(u"mx"), 0);
}

// Each change of a table's definitions reaches the next open of another
// dataset and the next query, also when both read the table before it.
TEST_F(TableStatementsTest, AChangeReachesOpensThatReadTheTableBefore) {
  Run(u"CREATE TABLE Changing (k INTEGER NOT NULL, a VARCHAR(10), PRIMARY KEY [PK] (k))");
  Run(u"INSERT INTO Changing VALUES (1, 'one')");
  // Field names, required flags and indexes as a dataset and a query read them.
  const auto shape = [&] {
    // Table and query are made anew on each call and closed on return, so a second call shows
    // whether a fresh open sees the change or what an earlier one had read.
    auto table = Open(u"Changing");
    // The text reads like "k! a [PK] / k a": the dataset's columns with ! for a required one, its
    // indexes in brackets, and after the slash the columns the query returns.
    std::string text;
    for (int i = 0; i < table->FieldDefs()->Count(); ++i)
      text += rtl::WideToUtf8(table->FieldDefs()->Items(i)->Name()) +
              (table->AdvFieldDefs().GetDef(i)->Required ? "! " : " ");
    table->IndexDefs().Update();
    for (int i = 0; i < table->IndexDefs().Count(); ++i)
      text += "[" + rtl::WideToUtf8(table->IndexDefs()[i]->Name()) + "]";
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(u"SELECT * FROM Changing");
    query.Open();
    text += " /";
    for (int i = 0; i < query.FieldCount(); ++i) text += " " + rtl::WideToUtf8(query.Fields()->Fields(i)->FieldName());
    return text;
  };
  // Besides checking the start, this first call makes a dataset and a query read the table before
  // anything changes.
  EXPECT_EQ(shape(), "k! a [PK] / k a");
  struct TCase {
    const char16_t* Sql;
    const char* Expected;
  };
  // The cases run on one table in this order, and each expected text starts from the one before.
  // Adding b gives "k! a b"; renaming it to c shows in the dataset and the query alike. NOT NULL
  // on a adds only a ! on the dataset's side, and the one row already has a value in a.
  for (const TCase& c : {TCase{u"ALTER TABLE Changing ADD (b INTEGER)", "k! a b [PK] / k a b"},
                         {u"CREATE INDEX ByA ON Changing (a)", "k! a b [PK][ByA] / k a b"},
                         {u"ALTER TABLE Changing RENAME COLUMN b TO c", "k! a c [PK][ByA] / k a c"},
                         {u"ALTER TABLE Changing MODIFY (a VARCHAR(10) NOT NULL)", "k! a! c [PK][ByA] / k a c"},
                         {u"DROP INDEX Changing.ByA", "k! a! c [PK] / k a c"},
                         {u"ALTER TABLE Changing DROP COLUMN c", "k! a! [PK] / k a"}}) {
    Run(c.Sql);
    EXPECT_EQ(shape(), c.Expected) << rtl::WideToUtf8(c.Sql);
  }
}

// An index made over a filled table orders every row, equal keys in the
// order of the rows, over trees of several levels.
TEST_F(TableStatementsTest, AnIndexOverManyRowsOrdersThemAll) {
  Run(u"CREATE TABLE M (k INTEGER NOT NULL, v INTEGER, PRIMARY KEY (k))");
  // 6000 rows over 500 values of v. As 7919 shares no factor with 500, each value comes up exactly
  // 12 times, so equal keys are plentiful; k = 1 gives 419, k = 2 gives 338.
  constexpr int32_t Count = 6000;
  {
    auto table = Open(u"M");
    for (int32_t k = 0; k < Count; ++k) {
      table->Append();
      table->FieldByName(u"k")->SetAsInteger(k);
      table->FieldByName(u"v")->SetAsInteger((k * 7919) % 500);
      table->Post();
    }
  }
  // Made after the rows are in, so the index is built from existing data rather than kept up row
  // by row.
  Run(u"CREATE INDEX mv ON M (v DESC)");
  auto table = Open(u"M");
  table->SetIndexName(u"mv");
  // The start values let the first row pass, since v is below 500 and so below INT32_MAX.
  int32_t rows = 0, lastV = INT32_MAX, lastK = -1;
  for (table->First(); !table->Eof(); table->Next(), ++rows) {
    const int32_t v = table->FieldByName(u"v")->AsInteger();
    const int32_t k = table->FieldByName(u"k")->AsInteger();
    // Going forward v must fall, or stay the same with k rising. The assertion stops at the first
    // row out of order instead of reporting thousands.
    ASSERT_TRUE(v < lastV || (v == lastV && k > lastK)) << rows;
    lastV = v;
    lastK = k;
  }
  // The order check alone would not notice rows missing from the index, so they are counted as
  // well.
  EXPECT_EQ(rows, Count);
  // The search uses the chosen index, so 7 is a value of v and not of k; it must be found although
  // the index is descending.
  EXPECT_TRUE(table->FindKey({7}));
  EXPECT_EQ(table->FieldByName(u"v")->AsInteger(), 7);
}

// The engine's own SQL export of a table parses back through these
// statements into the same definitions, hostile names included.
TEST_F(TableStatementsTest, ExportedStructureParsesBack) {
  // The semicolon in [x;y] is allowed because the column is in no key. The key is over [DATE], a
  // reserved word that needs its brackets in the exported script too.
  Run(u"CREATE TABLE [R a]]b] ([x;y] INTEGER NOT NULL, [DATE] VARCHAR(30) DEFAULT 'it''s', "
      u"w WIDESTRING(12), c CHAR(4), f DOUBLE MINVALUE 1 MAXVALUE 9, m MEMO, wm WIDEMEMO, g GRAPHIC, "
      u"b BYTES(3), vb VARBYTES(5), bo BOOLEAN, cu CURRENCY, d DATE, t TIME, dt DATETIME, ts TIMESTAMP, "
      u"a AUTOINC(LARGEINT, INCREMENT 5), sh SHORTINT, sm SMALLINT, li LARGEINT, by BYTE, wo WORD, ca CARDINAL, "
      u"si SINGLE, ex EXTENDED, bl BLOB, "
      u"PRIMARY KEY [P]]K] ([DATE] DESC)) COMMENT 'a ''c'''");
  Run(u"CREATE UNIQUE INDEX [i x] ON [R a]]b] (w NOCASE, c)");
  std::u16string script;
  // Types and sizes are copied out as plain values, because the script drops the table they came
  // from.
  std::vector<std::pair<TADLAdvancedFieldType, int32_t>> before;
  {
    auto table = Open(u"R a]b");
    for (int32_t i = 0; i < table->AdvFieldDefs().Count(); ++i)
      before.emplace_back(table->AdvFieldDefs().GetDef(i)->DataType, table->AdvFieldDefs().GetDef(i)->Size);
    // The script runs in the same database, so it has to drop the old table before it creates the
    // new one. No separate drop is asked for the indexes, and rows are left out since only the
    // structure is compared.
    script = ExportTableToSQL(*table->Handle(), {.ExportStructure = true,
                                                 .AddDropTableCommand = true,
                                                 .ExportIndexes = true,
                                                 .AddDropIndexCommand = false,
                                                 .ExportData = false,
                                                 .ExportBLOBFields = false,
                                                 .UseBracketsForNames = true});
  }
  Run(script);
  auto table = Open(u"R a]b");
  // The count is asserted before the loop, which would otherwise read past the end of before if
  // the new table had more columns.
  ASSERT_EQ(table->AdvFieldDefs().Count(), static_cast<int32_t>(before.size())) << rtl::WideToUtf8(script);
  for (int32_t i = 0; i < table->AdvFieldDefs().Count(); ++i) {
    EXPECT_EQ(table->AdvFieldDefs().GetDef(i)->DataType, before[i].first) << i;
    EXPECT_EQ(table->AdvFieldDefs().GetDef(i)->Size, before[i].second) << i;
  }
  table->IndexDefs().Update();
  // Definitions hold the names without SQL quoting: [P]]K] is looked up as P]K.
  EXPECT_EQ(table->IndexDefs().Find(u"P]K")->DescFields(), u"DATE");
  EXPECT_EQ(table->IndexDefs().Find(u"i x")->CaseInsFields(), u"w");
}

// Foreign keys made by CREATE TABLE, dropped and added by ALTER TABLE, and
// key elements of an ADD list applied rather than lost.
TEST_F(TableStatementsTest, ConstraintsAndKeyElements) {
  Run(u"CREATE TABLE P (id INTEGER NOT NULL, PRIMARY KEY (id))");
  // The foreign key names only the table P, with no column list, which the grammar refuses after
  // REFERENCES.
  Run(u"CREATE TABLE C (k INTEGER NOT NULL, p INTEGER, CONSTRAINT fk FOREIGN KEY (p) REFERENCES P)");
  Run(u"ALTER TABLE C DROP CONSTRAINT fk RESTRICT");
  // A missing table is refused, not made from the statement's columns.
  const EADLException missing = RaisedBy([&] { Run(u"ALTER TABLE Missing ADD COLUMN (x BOOLEAN)"); });
  // ALTER TABLE wraps the missing table's 12457 in 30265, while the index statements below raise
  // 12457 directly.
  EXPECT_EQ(missing.NativeError(), 30265);
  EXPECT_NE(missing.Message().find(u"12457"), std::u16string::npos);
  EXPECT_EQ(CodeOf([&] { Run(u"CREATE INDEX ix ON Missing (x)"); }), 12457);
  EXPECT_EQ(CodeOf([&] { Run(u"DROP INDEX Missing.ix"); }), 12457);
  // DROP TABLE passes over a missing table, so the code comes from the EMPTY TABLE after it.
  EXPECT_EQ(CodeOf([&] { Run(u"DROP TABLE Missing; EMPTY TABLE Missing"); }), 12457);
  // Dropping fk again must fail, which proves that the earlier drop removed it.
  EXPECT_EQ(CodeOf([&] { Run(u"ALTER TABLE C DROP CONSTRAINT fk"); }), 30265);
  Run(u"ALTER TABLE C ADD CONSTRAINT fk2 FOREIGN KEY (p) REFERENCES P ON DELETE CASCADE");
  // The list mixes a column with a primary key, and both must take effect: the index C_KEY is
  // checked below, and k, p and q make three columns.
  Run(u"ALTER TABLE C ADD (q INTEGER, PRIMARY KEY [C_KEY] (k))");
  Run(u"ALTER TABLE C MODIFY COMMENT 'about C'");
  {
    auto table = Open(u"C");
    table->IndexDefs().Update();
    EXPECT_TRUE(table->IndexDefs().Find(u"C_KEY")->Options().Contains(rtl::ixPrimary));
    EXPECT_EQ(table->AdvFieldDefs().Count(), 3);
  }
  // The key added before the restructure is still there to drop.
  Run(u"ALTER TABLE C DROP CONSTRAINT fk2");
}

// Names that are hard to write: doubled back quotes, umlauts (which the
// ANSI code page carries, so they may be key columns), reserved words in
// brackets and a 255-character name.
TEST_F(TableStatementsTest, HostileIdentifiers) {
  // The same long name is used for a column and for an index.
  const std::u16string longName(255, u'n');
  Run(u"CREATE TABLE `Tab``le` ([\u00c4rger] INTEGER NOT NULL, [SELECT] VARCHAR(5), [" + longName +
      u"] INTEGER, PRIMARY KEY ([\u00c4rger]))");
  Run(u"CREATE INDEX [" + longName + u"] ON `Tab``le` ([SELECT])");
  // The doubled back quote of the statement stands for one in the stored name.
  auto table = Open(u"Tab`le");
  EXPECT_NE(table->AdvFieldDefs().Find(u"\u00c4rger"), nullptr);
  EXPECT_NE(table->AdvFieldDefs().Find(longName), nullptr);
  table->IndexDefs().Update();
  // Inside brackets SELECT is an ordinary column name, and the index definition holds it bare.
  EXPECT_EQ(table->IndexDefs().Find(longName)->Fields(), u"SELECT");
}

// A table statement run in a memory database of its own works there, not
// in the built-in memory database.
TEST_F(TableStatementsTest, NamedMemoryDatabase) {
  Run(u"CREATE DATABASE MEMORY DDLMEM");
  {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SetDatabaseName("DDLMEM");
    // Both statements go through one ExecSQL call, so the CREATE INDEX must also look for OwnT in
    // DDLMEM.
    query.SQL().SetText(u"CREATE TABLE OwnT (a INTEGER); CREATE INDEX ix ON OwnT (a)");
    query.ExecSQL();
  }
  // Asks whether the table is there without opening it, so a missing table gives false.
  const auto exists = [](const char* database) {
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetDatabaseName(database);
    table.SetTableName(u"OwnT");
    return table.Exists();
  };
  EXPECT_TRUE(exists("DDLMEM"));
  // The table must be missing here; finding it would mean that the query's database name had been
  // ignored.
  EXPECT_FALSE(exists("MEMORY"));
  // Called before DROP DATABASE, in the same order as the export test's cleanup.
  test::FreeMemoryDatabaseComponents();
  Run(u"DROP DATABASE MEMORY DDLMEM");
}

}  // namespace
}  // namespace adl
