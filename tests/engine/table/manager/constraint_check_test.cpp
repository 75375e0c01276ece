// The constraint manager's record checks: the comparison of CHECK bounds,
// the checks of one table in list order, the constraints of indexes and
// the names of foreign-key actions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "engine/core/services/registry.h"
#include "engine/core/value/variant.h"
#include "engine/table/manager/constraint_bound.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"
#include "support/test_storage.h"
#include "support/test_storage_cursors.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::CodeOf;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestTableData;

// Lays a number out as a field's bytes, little-endian from the start and zero after it, so that
// values of different widths fit one array type: Raw<uint16_t>(65535) is FF FF followed by six
// zero bytes. T may be at most eight bytes wide.
template <typename T>
std::array<uint8_t, 8> Raw(T value) {
  std::array<uint8_t, 8> bytes{};
  rtl::PutLE<T>(bytes.data(), value);
  return bytes;
}

// The sign of the result says how the bound stands to the field, positive when the bound is
// greater. Each case names the bound first, so "2^31 > 1" expects 1.
TEST(ConstraintBoundTest, ComparesInTheCompatibleType) {
  TADLVariant unsignedBound;
  // 2^31 is the smallest value that a signed 32-bit comparison would take for a negative number
  // and so place below 1.
  unsignedBound.SetAsCardinal(2147483648u);
  TADLVariant int64Bound;
  int64Bound.SetAsInt64(5);
  TADLVariant ansiBound;
  ansiBound.SetAsString("b");
  TADLVariant wideBound;
  wideBound.SetAsWideString(u"b");
  TADLVariant logical;
  logical.SetAsBoolean(true);
  const std::u16string wideA = u"a", wideB = u"b", wideC = u"c";
  // Copies two bytes a character; the zeroed rest of the array ends the text. Four characters
  // would fill the array and leave no terminator, and more would run past it.
  auto wideField = [](const std::u16string& text) {
    std::array<uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), text.data(), 2 * text.size());
    return bytes;
  };
  struct Case {
    const char* Name;
    // Held by reference, so the variants declared above must outlive the cases.
    const TADLVariant& Bound;
    std::array<uint8_t, 8> Field;
    TADLBaseFieldType FieldType;
    int32_t Expected;
  };
  const Case cases[] = {
      // Across 2^31: unsigned order, both in the bound's type and from a
      // field of another width.
      {"2^31 > 1", unsignedBound, Raw<uint32_t>(1), bftUnsignedInt32, 1},
      {"2^31 < 2^32-1", unsignedBound, Raw<uint32_t>(4294967295u), bftUnsignedInt32, -1},
      {"2^31 = 2^31", unsignedBound, Raw<uint32_t>(2147483648u), bftUnsignedInt32, 0},
      {"2^31 > 16-bit", unsignedBound, Raw<uint16_t>(65535), bftUnsignedInt16, 1},
      {"int64 5 < int32 7", int64Bound, Raw<int32_t>(7), bftSignedInt32, -1},
      {"int64 5 > int32 -7", int64Bound, Raw<int32_t>(-7), bftSignedInt32, 1},
      // An 8-bit bound against wide text compares as wide text.
      {"ansi b > wide a", ansiBound, wideField(wideA), bftWideChar, 1},
      {"ansi b = wide b", ansiBound, wideField(wideB), bftWideChar, 0},
      {"ansi b < wide c", ansiBound, wideField(wideC), bftWideChar, -1},
      {"wide b < ansi c", wideBound, {'c', 0}, bftChar, -1},
      {"true > false", logical, Raw<int16_t>(0), bftLogical, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t result = CompareConstraintBound(c.Bound, c.Field.data(), c.FieldType);
    // Reduces the result to -1, 0 or 1, because only its sign matters: 5 would give 1 - 0 = 1, and
    // -3 would give 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), c.Expected);
  }
}

// Each refusal has its own code: a pair of types that do not go together, a bound with a type but
// no value, and raw bytes, which are refused even against a field of the same type.
TEST(ConstraintBoundTest, RefusesWhatCannotBeCompared) {
  TADLVariant logical;
  logical.SetAsBoolean(true);
  const auto date = Raw<int32_t>(1);
  EXPECT_EQ(CodeOf([&] { CompareConstraintBound(logical, date.data(), bftDate); }), 30044);
  TADLVariant empty(bftSignedInt32);
  // Both sides are signed integers here, so it is the missing value that raises. The array behind
  // date has eight bytes, enough for a 64-bit field.
  EXPECT_EQ(CodeOf([&] { CompareConstraintBound(empty, date.data(), bftSignedInt64); }), 30140);
  TADLVariant bytes;
  bytes.SetData(const_cast<uint8_t*>(date.data()), 4, bftBytes, true, false);
  EXPECT_EQ(CodeOf([&] { CompareConstraintBound(bytes, date.data(), bftBytes); }), 30047);
}

// Table T (A integer, U cardinal, S string): primary index PK on A, unique
// index UQ on S, NOT NULL on S and CHECK ranges on U and A.
class ConstraintCheckTest : public ::testing::Test {
protected:
  // The table has to exist before its indexes are built, and the cursor is opened last, on the
  // finished table. The other members have their own initialisers and are ready before this body
  // runs.
  ConstraintCheckTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"U", aftCardinal);
    AddField(fields, u"S", aftString, 10);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"PK", {u"A"}, true);
    TADLIndexDef& unique = AddIndex(indexes, u"UQ", {u"S"});
    unique.SetUnique(true);
    TADLConstraintDefs constraints;
    // The index constraints go in first, so the list reads primary key, unique, NOT NULL on S,
    // range on U, range on A. The code expected for an all-NULL record depends on this order.
    for (const TADLIndexDef* index : indexes) IndexDefToConstraintDef(*index, constraints);
    constraints.AddNotNull()->SetNames(u"S");
    TADLConstraintDefCheck* range = constraints.AddCheck();
    range->SetNames(u"U");
    // Only the lower bound is set, so U has no upper limit. The value is one above the largest
    // signed 32-bit number, which makes a signed comparison fail the tests.
    range->MinValue().SetAsCardinal(2147483648u);
    TADLConstraintDefCheck* maximum = constraints.AddCheck();
    maximum->SetNames(u"A");
    maximum->MaxValue().SetAsInteger(100);
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FTable->IndexManager()->CreateAllIndexes(1);
    FTable->ApplyChanges(FTable->TableState().TableState, dbstNone, 0);
    FCursor.OpenOn(*FTable);
  }

  // Inserts (A, U, S); a negative U and an empty S stand for NULL.
  bool Insert(int32_t a, int64_t u, const char* s) {
    // Clears what an earlier call left in the record, so that a field skipped below is NULL and
    // does not keep the last insert's value.
    FCursor.Record().SetAllFieldsNull();
    FCursor.Record().SetFieldData(0, &a);
    // For u = -1 this is 4294967295, which the test of u on the next line keeps out of the record.
    const auto value = static_cast<uint32_t>(u);
    if (u >= 0) FCursor.Record().SetFieldData(1, &value);
    // Ten characters and a terminator. strncpy writes no terminator when the text fills all ten,
    // so the zeroed eleventh byte supplies it.
    char text[11] = {};
    std::strncpy(text, s, 10);
    if (*s != 0) FCursor.Record().SetFieldData(2, text);
    return FTable->InsertRecord(FCursor);
  }

  // Declared first because the storage cursors are built from it. Members are destroyed in reverse
  // order, so the database outlives the service, the session and the cursor.
  TTestDatabaseData FDatabase;
  // Building an index reads the table through a storage cursor.
  TADLScopedService<TADLStorageCursors> FCursors{std::make_unique<test::TTestStorageCursors>(FDatabase)};
  TTestSession FSession{1};
  TTestCursor FCursor;
  TTestTableData* FTable;
};

// Each refused record but the last breaks a single constraint, so its code tells which check
// refused it.
TEST_F(ConstraintCheckTest, ChecksEveryKindInListOrder) {
  EXPECT_FALSE(FTable->ConstraintManager()->Empty());
  ASSERT_TRUE(Insert(1, 3000000000, "a"));
  // The unsigned minimum above 2^31 holds for 3e9 and refuses 5.
  EXPECT_EQ(CodeOf([&] { Insert(2, 5, "b"); }), 30029);
  EXPECT_EQ(CodeOf([&] { Insert(101, 3000000000, "b"); }), 30030);
  // A NULL field passes its range.
  EXPECT_TRUE(Insert(2, -1, "b"));
  // A = 1 is already stored, while S is new and the NULL in U passes, so only the primary key can
  // refuse.
  EXPECT_EQ(CodeOf([&] { Insert(1, -1, "c"); }), 30319);
  // Now A is new and S repeats the first record's "a", which brings the unique index's code.
  EXPECT_EQ(CodeOf([&] { Insert(3, -1, "a"); }), 30320);
  EXPECT_EQ(CodeOf([&] { Insert(3, -1, ""); }), 30026);
  FCursor.Record().SetAllFieldsNull();
  // A and S are both NULL. The primary key stands before NOT NULL in the list, so 30330 comes out
  // and not 30026.
  EXPECT_EQ(CodeOf([&] { FTable->InsertRecord(FCursor); }), 30330);
  // Two of eight attempts were accepted; a refused insert leaves no record behind.
  EXPECT_EQ(FTable->Records().View(1).size(), 2u);
}

TEST_F(ConstraintCheckTest, IndexConstraintsComeAndGoWithTheirIndexes) {
  TADLConstraintDefs defs;
  TADLIndexDefs indexes;
  TADLIndexDef& primary = AddIndex(indexes, u"P", {u"A", u"B"}, true);
  TADLIndexDef& unique = AddIndex(indexes, u"U", {u"C"});
  unique.SetUnique(true);
  TADLIndexDef& plain = AddIndex(indexes, u"I", {u"D"});
  // Returns the constraint it added to defs, or null for an index that is neither primary nor
  // unique, in which case defs stays as it was. These loose definitions may name columns that T
  // does not have.
  TADLConstraintDefUnique* pk = IndexDefToConstraintDef(primary, defs);
  ASSERT_NE(pk, nullptr);
  EXPECT_EQ(pk->ConstraintType(), ctPK);
  EXPECT_EQ(pk->Name(), u"P");
  EXPECT_EQ(pk->IndexName(), u"P");
  ASSERT_EQ(pk->Columns.size(), 2u);
  EXPECT_EQ(pk->Columns[1].ColumnName, u"B");
  TADLConstraintDefUnique* uq = IndexDefToConstraintDef(unique, defs);
  ASSERT_NE(uq, nullptr);
  EXPECT_EQ(uq->ConstraintType(), ctUnique);
  EXPECT_EQ(IndexDefToConstraintDef(plain, defs), nullptr);
  EXPECT_EQ(defs.Count(), 2);

  // On the table: a new unique index adds its constraint, linked; dropping
  // the index drops it.
  TADLBaseConstraintManager& manager = *FTable->ConstraintManager();
  const int32_t before = manager.ConstraintDefs().Count();
  TADLIndexDef& added = AddIndex(indexes, u"UA", {u"U"});
  added.SetUnique(true);
  FTable->AddIndex(added, FCursor);
  ASSERT_EQ(manager.ConstraintDefs().Count(), before + 1);
  // The cast is unchecked and relies on the name belonging to a unique constraint; a name not
  // found is caught by the null test below.
  const auto* constraint = static_cast<const TADLConstraintDefUnique*>(manager.ConstraintDefs().GetDefByName(u"UA"));
  ASSERT_NE(constraint, nullptr);
  // The id is read from the table's own list, since added belongs to the local one.
  const int32_t indexID = FTable->IndexManager()->IndexDefs().GetIndexDefByName(u"UA")->ObjectID();
  EXPECT_EQ(constraint->IndexObjectID(), indexID);
  EXPECT_NE(constraint->ObjectID(), 0);
  EXPECT_EQ(FTable->LastTableOperation(), ltoAddIndex);
  // This removes the definition that constraint points to, so the pointer must not be used
  // afterwards.
  FTable->DeleteIndex(indexID, FCursor);
  EXPECT_EQ(manager.ConstraintDefs().Count(), before);
  EXPECT_EQ(FTable->LastTableOperation(), ltoDeleteIndex);
}

TEST_F(ConstraintCheckTest, ActionsAreNamedAfterTheirKey) {
  TADLBaseConstraintManager& manager = *FTable->ConstraintManager();
  TADLConstraintDefForeignKey key;
  key.SetName(u"FK_X");
  key.SetObjectID(77);
  key.Columns = {{u"A", 1}};
  key.SetDeleteAction(cfkaCascade);
  key.SetUpdateAction(cfkaSetNull);
  key.SetMatchType(cfkmtFull);
  // Name, actions, match type and columns come from the key; the child table's name and id come
  // from the arguments, with -1 passed through as it is.
  TADLConstraintDefForeignKeyAction* action = manager.AddForeignKeyAction(key, u"CHILD", -1);
  EXPECT_EQ(action->Name(), u"FK_X_Action");
  EXPECT_EQ(action->ReferencedTableName(), u"CHILD");
  EXPECT_EQ(action->ReferencedTableObjectID(), -1);
  EXPECT_EQ(action->ReferencedFKName(), u"FK_X");
  EXPECT_EQ(action->ReferencedFKObjectID(), 77);
  EXPECT_EQ(action->DeleteAction(), cfkaCascade);
  EXPECT_EQ(action->UpdateAction(), cfkaSetNull);
  EXPECT_EQ(action->MatchType(), cfkmtFull);
  EXPECT_EQ(action->Columns.size(), 1u);
  EXPECT_TRUE(manager.ConstraintDefs().ForeignKeysActionsExists());
  // A taken name gets a unique suffix.
  const std::u16string second = manager.AddForeignKeyAction(key, u"CHILD", -1)->Name();
  // The 12 characters are four of "FK_X", seven of "_Action" and one more underscore. The size
  // check then demands that something follows.
  EXPECT_EQ(second.substr(0, 12), u"FK_X_Action_");
  EXPECT_GT(second.size(), 12u);
}

// The prefix is nine characters long and matched without regard to case. A name without the whole
// prefix comes back unchanged, but the bare prefix raises, as it would leave an empty name.
TEST(ForeignKeyNameTest, TemporaryPrefixIsStripped) {
  EXPECT_EQ(TADLTableData::StripTempForeignKeyPrefix(u"ADLFKTNP_FK1"), u"FK1");
  EXPECT_EQ(TADLTableData::StripTempForeignKeyPrefix(u"adlfktnp_FK1"), u"FK1");
  EXPECT_EQ(TADLTableData::StripTempForeignKeyPrefix(u"FK1"), u"FK1");
  EXPECT_EQ(TADLTableData::StripTempForeignKeyPrefix(u"ADLFKT"), u"ADLFKT");
  EXPECT_EQ(CodeOf([] { TADLTableData::StripTempForeignKeyPrefix(u"ADLFKTNP_"); }), 11585);
}

}  // namespace
}  // namespace adl
