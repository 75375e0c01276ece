// Conversions between framework, advanced and engine definitions: the type
// maps both ways, field lists, index definitions built from names (partial
// and miscased descending fields, names outside the code page), the
// constraints a column or index stands for, and foreign keys.
#include "engine/dataset/definitions/definition_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/foreign_key_defs.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

// Each table row sends one field through FieldDefsToAdvFieldDefs and checks the type it comes out
// with. The mapping is many to one, so it loses detail: ftFixedChar and ftGuid both become
// aftChar, and ftBlob and ftParadoxOle both become aftBlob.
TEST(DefinitionConversionsTest, FrameworkTypesBecomeAdvancedTypes) {
  const std::vector<std::pair<rtl::TFieldType, TADLAdvancedFieldType>> cases = {
      {rtl::ftFixedChar, aftChar},   {rtl::ftGuid, aftChar},        {rtl::ftString, aftString},
      {rtl::ftWideString, aftWideChar}, {rtl::ftFixedWideChar, aftWideChar}, {rtl::ftSmallint, aftSmallint},
      {rtl::ftInteger, aftInteger},  {rtl::ftLargeint, aftLargeint}, {rtl::ftWord, aftWord},
      {rtl::ftShortint, aftShortint}, {rtl::ftByte, aftByte},       {rtl::ftLongWord, aftCardinal},
      {rtl::ftAutoInc, aftAutoInc},  {rtl::ftFloat, aftDouble},     {rtl::ftBoolean, aftBoolean},
      {rtl::ftCurrency, aftCurrency}, {rtl::ftDate, aftDate},       {rtl::ftTimeStamp, aftTimeStamp},
      {rtl::ftBlob, aftBlob},        {rtl::ftParadoxOle, aftBlob},  {rtl::ftGraphic, aftGraphic},
      {rtl::ftMemo, aftMemo},        {rtl::ftFmtMemo, aftFormattedMemo}, {rtl::ftWideMemo, aftWideMemo},
      {rtl::ftVarBytes, aftVarBytes},
  };
  // Source and target are built anew for each row, so Count() == 1 shows that the conversion adds
  // exactly one definition per field. Required is set on each one to check that the flag travels
  // whatever the type.
  for (const auto& [frameworkType, advancedType] : cases) {
    rtl::TFieldDefs fieldDefs(nullptr);
    rtl::TFieldDef* def = fieldDefs.AddFieldDef();
    def->SetName(u"F");
    def->SetDataType(frameworkType);
    def->SetRequired(true);
    TADLAdvFieldDefs advFieldDefs;
    FieldDefsToAdvFieldDefs(fieldDefs, advFieldDefs);
    ASSERT_EQ(advFieldDefs.Count(), 1);
    EXPECT_EQ(advFieldDefs.GetDef(0)->DataType, advancedType) << int(frameworkType);
    EXPECT_TRUE(advFieldDefs.GetDef(0)->Required);
  }
  // A type with no counterpart must raise 30289 rather than turn into some default type.
  rtl::TFieldDefs unknown(nullptr);
  unknown.AddFieldDef()->SetDataType(rtl::ftCursor);
  TADLAdvFieldDefs target;
  EXPECT_EQ(CodeOf([&] { FieldDefsToAdvFieldDefs(unknown, target); }), 30289);
}

// The way back is not the inverse of the forward map. aftWideChar reads back as ftWideString,
// aftSingle and aftExtended both widen to ftFloat, and aftAutoIncLargeint comes back as a plain
// ftLargeint. Unlike the forward direction with ftCursor, aftUnknown raises nothing and gives
// ftUnknown.
TEST(DefinitionConversionsTest, AdvancedTypesReadBackAsFrameworkTypes) {
  const std::vector<std::pair<TADLAdvancedFieldType, rtl::TFieldType>> cases = {
      {aftChar, rtl::ftFixedChar},      {aftString, rtl::ftString},     {aftWideChar, rtl::ftWideString},
      {aftWideString, rtl::ftWideString}, {aftCardinal, rtl::ftLongWord}, {aftAutoIncSmallint, rtl::ftAutoInc},
      {aftAutoIncLargeint, rtl::ftLargeint}, {aftSingle, rtl::ftFloat},  {aftExtended, rtl::ftFloat},
      {aftFormattedMemo, rtl::ftFmtMemo}, {aftWideMemo, rtl::ftWideMemo}, {aftUnknown, rtl::ftUnknown},
  };
  for (const auto& [advancedType, frameworkType] : cases) {
    TADLAdvFieldDefs advFieldDefs;
    // Size 7 is passed for every type, numeric ones included; only the type and the required flag
    // are checked afterwards.
    advFieldDefs.Add(u"F", advancedType, 7, true);
    rtl::TFieldDefs fieldDefs(nullptr);
    AdvFieldDefsToFieldDefs(advFieldDefs, fieldDefs);
    EXPECT_EQ(fieldDefs[0]->DataType(), frameworkType) << int(advancedType);
    EXPECT_TRUE(fieldDefs[0]->Required());
  }
  // A GUID field is a CHAR(38) column, which reads back as a fixed string.
  rtl::TFieldDefs guid(nullptr);
  // The 38 is the length of a GUID written as text: 32 hex digits, 4 hyphens and 2 braces. No size
  // is set here, so the conversion to engine definitions has to supply it.
  guid.AddFieldDef()->SetName(u"G");
  guid[0]->SetDataType(rtl::ftGuid);
  TADLFieldDefs engineDefs;
  FieldDefsToEngineFieldDefs(guid, engineDefs);
  EXPECT_EQ(engineDefs.GetDef(0)->AdvancedFieldType(), aftChar);
  EXPECT_EQ(engineDefs.GetDef(0)->FieldSize(), 38);
  rtl::TFieldDefs back(nullptr);
  EngineFieldDefsToFieldDefs(engineDefs, TADLConstraintDefs(), back);
  EXPECT_EQ(back[0]->DataType(), rtl::ftFixedChar);
  EXPECT_EQ(back[0]->Size(), 38);
}

// An empty piece between two separators is kept, so "A;;B" gives three names, but a separator at
// the very end adds none, so "A;" gives one. Empty text gives no names at all, not one empty name.
TEST(DefinitionConversionsTest, SplitFieldListTakesBothSeparatorsAndTrims) {
  const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
      {u"A;B", {u"A", u"B"}},
      {u" A , B ;C", {u"A", u"B", u"C"}},
      {u"A;;B", {u"A", u"", u"B"}},
      {u"A;", {u"A"}},
      {u"", {}},
  };
  for (const auto& [text, names] : cases) {
    std::vector<std::u16string> got;
    // The pieces come as string views, so each is copied into a string of its own before the lists
    // are compared.
    for (const std::u16string_view name : SplitFieldList(text)) got.emplace_back(name);
    EXPECT_EQ(got, names) << rtl::WideToUtf8(text);
  }
}

class IndexDefinitionTest : public ::testing::Test {
protected:
  // A is known only to the framework definitions and B only to the advanced ones. An index on
  // "A;B" can therefore be built only if names are looked up in both lists.
  IndexDefinitionTest() {
    FieldDefs.AddFieldDef()->SetName(u"A");
    AdvFieldDefs.Add(u"B", aftInteger, 0, false);
  }
  // Reduces an index to one pair per column, descending first and case-insensitive second, so a
  // whole definition can be compared at once.
  std::vector<std::pair<bool, bool>> Columns(const TADLIndexDef& def) {
    std::vector<std::pair<bool, bool>> columns;
    for (int32_t i = 0; i < def.ColumnCount(); ++i)
      columns.emplace_back(def.GetIndexColumn(i).Descending(), def.GetIndexColumn(i).CaseInsensitive());
    return columns;
  }

  rtl::TFieldDefs FieldDefs{nullptr};
  TADLAdvFieldDefs AdvFieldDefs;
};

TEST_F(IndexDefinitionTest, DescendingAndCaseInsensitiveColumnsFollowTheirListsExactly) {
  struct Case {
    rtl::TIndexOptions Options;
    std::u16string DescFields;
    std::u16string CaseInsFields;
    // One pair for A, then one for B, in the order Columns() gives them.
    std::vector<std::pair<bool, bool>> Columns;
  };
  const std::vector<Case> cases = {
      {{rtl::ixDescending}, u"B", u"", {{false, false}, {true, false}}},
      {{rtl::ixDescending}, u"", u"", {{true, false}, {true, false}}},
      {{rtl::ixDescending}, u"b", u"", {{false, false}, {false, false}}},  // another letter case does not count
      {{rtl::ixCaseInsensitive}, u"", u"A", {{false, true}, {false, false}}},
      {{}, u"A", u"", {{true, false}, {false, false}}},
  };
  // With ixDescending and the list "B", only B descends; with the same option and an empty list,
  // both columns do. A list also works without its option: the last case passes no options, yet A
  // descends because it is named.
  for (size_t i = 0; i < cases.size(); ++i) {
    TADLIndexDef def;
    BuildEngineIndexDef(def, u"I", u"A;B", cases[i].Options, cases[i].DescFields, cases[i].CaseInsFields, FieldDefs,
                        AdvFieldDefs);
    EXPECT_EQ(Columns(def), cases[i].Columns) << "case " << i;
  }
  TADLIndexDef def;
  // The field is declared as "A" and still found as "a". Column lookup ignores letter case, while
  // the descending list above does not.
  BuildEngineIndexDef(def, u"P", u"a", {rtl::ixPrimary, rtl::ixUnique}, u"", u"", FieldDefs, AdvFieldDefs);
  EXPECT_TRUE(def.Primary());
  EXPECT_TRUE(def.Unique());
  // Three refusals with a code each: no index name, no fields, and a field (C) that neither
  // definition list has, even though A before it is valid.
  EXPECT_EQ(CodeOf([&] { BuildEngineIndexDef(def, u"", u"A", {}, u"", u"", FieldDefs, AdvFieldDefs); }), 20048);
  EXPECT_EQ(CodeOf([&] { BuildEngineIndexDef(def, u"I", u"", {}, u"", u"", FieldDefs, AdvFieldDefs); }), 20049);
  EXPECT_EQ(CodeOf([&] { BuildEngineIndexDef(def, u"I", u"A;C", {}, u"", u"", FieldDefs, AdvFieldDefs); }), 20050);
}

// The name goes through the engine definition and back. Any step through an ANSI string would lose
// its letters, and the comparisons below would fail.
TEST_F(IndexDefinitionTest, IndexFieldListsKeepNamesOutsideTheCodePage) {
  const std::u16string name = u"\u0418\u043c\u044f";  // Cyrillic, no ANSI form
  AdvFieldDefs.Add(name, aftString, 10, false);
  TADLIndexDefs engineIndexDefs;
  // The Cyrillic column is both descending and case-insensitive while A is neither, so the two
  // lists read back must hold that one name and leave A out.
  BuildEngineIndexDef(*engineIndexDefs.AddCreated(), u"ByName", name + u";A", {rtl::ixUnique}, name, name,
                      FieldDefs, AdvFieldDefs);
  rtl::TIndexDefs indexDefs(nullptr);
  EngineIndexDefsToIndexDefs(engineIndexDefs, indexDefs);
  ASSERT_EQ(indexDefs.Count(), 1);
  EXPECT_EQ(indexDefs[0]->Fields(), name + u";A");
  EXPECT_EQ(indexDefs[0]->DescFields(), name);
  EXPECT_EQ(indexDefs[0]->CaseInsFields(), name);
  EXPECT_TRUE(indexDefs[0]->Options().Contains(rtl::ixUnique));
  EXPECT_FALSE(indexDefs[0]->Options().Contains(rtl::ixPrimary));
}

TEST(DefinitionConversionsTest, ColumnsAndIndexesGiveTheirConstraintsExceptForTemporaryTables) {
  TADLAdvFieldDefs advFieldDefs;
  advFieldDefs.Add(u"Id", aftInteger, 0, true);
  // Size 0 and the compression value cast from 7 are both inputs the conversion has to replace:
  // the checks below expect a size of 20 and acaNone.
  TADLAdvFieldDef* bounded = advFieldDefs.Add(u"Name", aftString, 0, false);
  bounded->MinValue().SetAsInteger(1);
  bounded->BlobCompressionAlgorithm = static_cast<TADLCompressionAlgorithm>(7);
  TADLIndexDefs indexDefs;
  TADLIndexDef* primary = indexDefs.AddCreated();
  primary->SetName(u"PK");
  primary->SetPrimary(true);
  primary->SetColumnCount(1);
  primary->GetIndexColumn(0).SetFieldName(u"Id");
  // The same definitions are converted twice into fresh targets, so the temporary flag is the only
  // difference between the runs. For a lasting table, Id's required flag gives ctNotNull, Name's
  // minimum gives ctCheck and the primary index gives ctPK, in that order.
  for (bool temporary : {false, true}) {
    TADLFieldDefs engineDefs;
    TADLConstraintDefs constraints;
    AdvFieldDefsToEngineDefs(advFieldDefs, engineDefs, indexDefs, temporary, constraints);
    EXPECT_EQ(engineDefs.GetDef(1)->FieldSize(), 20);  // a string of size 0
    EXPECT_EQ(engineDefs.GetDef(1)->BLOBCompressionAlgorithm(), acaNone);
    std::vector<TADLConstraintType> types;
    for (int32_t i = 0; i < constraints.Count(); ++i) types.push_back(constraints.GetDef(i)->ConstraintType());
    if (temporary)
      EXPECT_TRUE(types.empty());
    else
      EXPECT_EQ(types, (std::vector<TADLConstraintType>{ctNotNull, ctCheck, ctPK}));
  }
}

TEST(DefinitionConversionsTest, EngineConstraintsGoOntoVisibleColumnsOnly) {
  TADLFieldDefs fieldDefs;
  for (const char16_t* name : {u"Hidden", u"Shown"}) {
    TADLFieldDef* def = fieldDefs.AddCreated();
    def->SetName(name);
    def->SetFieldDefDataType(aftInteger, 0);
    // The definition is already in the list when Count() is read, so Hidden gets object ID 11 and
    // Shown gets 12.
    def->SetObjectID(fieldDefs.Count() + 10);
  }
  TADLFieldDefs visible;
  TADLFieldDef* shown = visible.AddCreated();
  shown->SetName(u"Shown");
  shown->SetFieldDefDataType(aftInteger, 0);
  // The visible copy is tied to the full list twice: it has the same object ID, 12, and its field
  // reference 1 is the zero-based position of Shown in fieldDefs.
  shown->SetObjectID(12);
  shown->SetFieldNoReference(1);
  TADLConstraintDefs constraints;
  constraints.AddNotNull()->SetColumnObjectID(11);  // the hidden column's: skipped
  constraints.AddNotNull()->SetColumnObjectID(12);
  TADLAdvFieldDefs advFieldDefs;
  EngineFieldDefsToAdvFieldDefs(visible, fieldDefs, constraints, advFieldDefs);
  ASSERT_EQ(advFieldDefs.Count(), 1);
  EXPECT_TRUE(advFieldDefs.GetDef(0)->Required);
  rtl::TFieldDefs framework(nullptr);
  EngineFieldDefsToFieldDefs(visible, constraints, framework);
  EXPECT_TRUE(framework[0]->Required());
  // ID 99 belongs to no column in either list, which is an error. ID 11 was merely skipped,
  // because the full list does know that column.
  constraints.AddNotNull()->SetColumnObjectID(99);
  EXPECT_EQ(CodeOf([&] { EngineFieldDefsToAdvFieldDefs(visible, fieldDefs, constraints, advFieldDefs); }), 30032);
}

TEST(DefinitionConversionsTest, ForeignKeysRoundTripAndNeedColumns) {
  TADLForeignKeyDefs keys;
  // The columns are given with a comma and a space but read back as "A;B": the list is split into
  // names on the way in and joined with semicolons on the way out.
  keys.Add(u"FK1", u"A, B", u"Parent", fkmtFull, fkaCascade, fkaSetNull);
  TADLConstraintDefs constraints;
  ForeignKeyDefsToConstraintDefs(keys, constraints);
  TADLForeignKeyDefs back;
  ConstraintDefsToForeignKeyDefs(constraints, back, true);
  ASSERT_EQ(back.Count(), 1);
  const TADLForeignKeyDef& key = *back.GetDef(0);
  EXPECT_EQ(key.Name, u"FK1");
  EXPECT_EQ(key.Columns, u"A;B");
  EXPECT_EQ(key.ReferencedTableName, u"Parent");
  EXPECT_EQ(key.MatchType, fkmtFull);
  EXPECT_EQ(key.DeleteAction, fkaCascade);
  EXPECT_EQ(key.UpdateAction, fkaSetNull);
  // The table name matches regardless of letter case, so "PARENT" redirects the key that refers to
  // "Parent".
  RedirectForeignKeyReferences(u"PARENT", u"Renamed", back);
  EXPECT_EQ(back.GetDef(0)->ReferencedTableName, u"Renamed");
  // A foreign key without columns can be added to the list; it is refused with 11418 only when
  // converted to a constraint.
  keys.Add(u"FK2", u"", u"Parent", fkmtDefault, fkaDefault, fkaDefault);
  EXPECT_EQ(CodeOf([&] { ForeignKeyDefsToConstraintDefs(keys, constraints); }), 11418);
  // A bad index is treated differently by the two calls: GetDef returns null, while Delete raises.
  // Deleting by name raises a code of its own when nothing matches.
  EXPECT_EQ(keys.GetDef(-1), nullptr);
  EXPECT_EQ(CodeOf([&] { keys.Delete(-1); }), 11397);
  EXPECT_EQ(CodeOf([&] { keys.DeleteForeignKeyDef(u"none"); }), 11396);
  // "fk2" removes FK2, so the name match ignores letter case, and FK1 is the one key left.
  keys.DeleteForeignKeyDef(u"fk2");
  EXPECT_EQ(keys.Count(), 1);
}

TEST(AdvFieldDefsTest, NewDefinitionsFindingAndDeleting) {
  TADLAdvFieldDefs defs;
  TADLAdvFieldDef* def = defs.AddFieldDef();
  // The default limit is the largest signed 64-bit value, 2^63 - 1, and the default block size is
  // 100 * 1024 bytes.
  EXPECT_EQ(def->AutoincMaxValue, 9223372036854775807);
  EXPECT_EQ(def->AutoincIncrement, 1);
  EXPECT_EQ(def->BlobBlockSize, 102400);
  def->Name = u"Name";
  // A new definition does not count as varchar until it is given a string type; the wide string
  // type is enough.
  EXPECT_FALSE(defs.IsVarcharExists());
  def->DataType = aftWideString;
  EXPECT_TRUE(defs.IsVarcharExists());
  EXPECT_EQ(defs.Find(u"NAME"), def);
  // Deleting an unknown name raises and leaves the list as it was. The delete that follows
  // succeeds with "name" for "Name", as Find did with "NAME".
  EXPECT_EQ(CodeOf([&] { defs.DeleteFieldDef(u"Other"); }), 30349);
  defs.DeleteFieldDef(u"name");
  EXPECT_EQ(defs.Count(), 0);
}

}  // namespace
}  // namespace adl
