/*
 * Exercises the definitions a database is described by, and the lists that own them: sequences,
 * fields, indexes, constraints and views. Fields get their byte sizes from type and length;
 * RecalcFieldOffsets then turns the sizes into offsets, which default values and record views
 * depend on, so it has to run after the fields are set up. Names are looked up by a hash that
 * ignores case, and the text decides between names with equal hashes. The lists hand out plain
 * pointers to items they own, and Assign makes deep copies, which several tests show by changing
 * the source afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/meta/sequence_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/text/wide_string_list.h"
#include "support/colliding_names.h"
#include "support/raised_error.h"
#include "rtl/base/exceptions.h"
#include "rtl/collections/string_list.h"

namespace {

using namespace adl;
using adl::test::CodeOf;

// The minimum is fixed at 1. The last value counts as already handed out, so the first GetNextVal
// works from last + increment.
std::unique_ptr<TADLSequenceDef> Sequence(int64_t last, int64_t increment, int64_t maximum, bool cycled) {
  auto sequence = std::make_unique<TADLSequenceDef>();
  sequence->SetName(u"S");
  sequence->SetMinValue(1);
  sequence->SetMaxValue(maximum);
  sequence->SetLastValue(last);
  sequence->SetIncrement(increment);
  sequence->SetCycled(cycled);
  return sequence;
}

TEST(SequenceDef, GetNextValAtTheMaximum) {
  // 4 + 2 = 6 lies above the maximum of 5, and without cycling that is an error.
  auto plain = Sequence(4, 2, 5, false);
  EXPECT_EQ(test::RaisedBy([&] { plain->GetNextVal(); }).Message(), u"Sequence 'S' overflow - Native error: 30009");
  EXPECT_EQ(plain->LastValue(), 6);  // keeps the value that passed the maximum

  auto cycled = Sequence(4, 2, 5, true);
  // The same step to 6 now restarts at the minimum, 1; the next ones give 3 and 5.
  EXPECT_EQ(cycled->GetNextVal(), 1);
  EXPECT_EQ(cycled->GetNextVal(), 3);
  EXPECT_EQ(cycled->GetNextVal(), 5);  // the maximum itself is handed out

  // Only the maximum is checked: a negative step runs below the minimum.
  auto down = Sequence(1, -5, 5, true);
  // 1 - 5 = -4 is returned as it is, although the minimum is 1 and the sequence cycles.
  EXPECT_EQ(down->GetNextVal(), -4);
}

// The addition itself overflows before the result can be compared with the maximum, so cycling
// does not help, and the last value stays unchanged.
TEST(SequenceDef, SumOverflowIsTheRuntimesError) {
  auto sequence = Sequence(INT64_MAX, 1, INT64_MAX, true);
  EXPECT_THROW(sequence->GetNextVal(), rtl::EIntOverflow);
  EXPECT_EQ(sequence->LastValue(), INT64_MAX);
}

TEST(FieldDef, DataTypesAndSizes) {
  TADLFieldDef field;
  field.SetFieldDefDataType(aftString, 10);
  EXPECT_EQ(field.BaseFieldType(), bftVarchar);
  // Ten characters and a terminator.
  EXPECT_EQ(field.MemoryDataSize(), 11);
  EXPECT_EQ(field.DiskDataSize(), 6);  // varchar values live outside the record
  // Given a base type, the field works out the advanced type by itself. Four wide characters and a
  // terminator take (4 + 1) * 2 = 10 bytes, and unlike a varchar they are stored inside the record
  // on disk too.
  field.SetFieldDefDataType(bftWideChar, 4);
  EXPECT_EQ(field.AdvancedFieldType(), aftWideChar);
  EXPECT_EQ(field.MemoryDataSize(), 10);
  EXPECT_EQ(field.DiskDataSize(), 10);
  field.SetFieldDefDataType(aftMemo, 0);
  // A BLOB takes 8 bytes in the memory record but a 6-byte reference on disk, so the two layouts
  // drift apart after the first such field.
  EXPECT_EQ(field.MemoryDataSize(), 8);
  EXPECT_EQ(field.DiskDataSize(), 6);

  EXPECT_EQ(test::RaisedBy([&] { field.SetFieldDefDataType(aftUnknown, 0); }).NativeError(), 30007);
  EXPECT_EQ(CodeOf([&] { field.SetFieldDefDataType(bftBFile, 0); }), 30008);
}

TEST(FieldDef, AssignCopiesAllButTheReferenceAndVersion) {
  TADLFieldDef source;
  source.SetName(u"Price");
  source.SetObjectID(7);
  source.SetFieldDefDataType(aftInteger, 0);
  source.SetFieldNoReference(3);
  source.SetEngineVersion(16.0);
  source.SetAutoincMaxValue(99);
  source.DefaultValue().SetAsInteger(42);
  TADLFieldDef copy;
  copy.Assign(source);
  // Changed after the copy was made; the 42 expected below shows that the default value is not
  // shared.
  source.DefaultValue().SetAsInteger(1);
  EXPECT_EQ(copy.Name(), u"Price");
  EXPECT_EQ(copy.NameCRC(), source.NameCRC());
  EXPECT_EQ(copy.ObjectID(), 7);
  EXPECT_EQ(copy.MemoryDataSize(), 4);
  EXPECT_EQ(copy.AutoincMaxValue(), 99);
  EXPECT_EQ(copy.DefaultValue().AsInteger(), 42);  // a copy of its own
  // The reference and the engine version keep the initial values of a new definition, although the
  // source had 3 and 16.
  EXPECT_EQ(copy.FieldNoReference(), 0);
  EXPECT_EQ(copy.EngineVersion(), 0);
}

// A table of n integer columns named F0..Fn-1.
void AddIntegerFields(TADLFieldDefs& defs, int n) {
  for (int i = 0; i < n; ++i) {
    TADLFieldDef* field = defs.AddCreated();
    // From the eleventh field on this yields characters beyond the digits, such as ':' for 10. The
    // names are odd but still distinct.
    field->SetName(u"F" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    field->SetFieldDefDataType(aftInteger, 0);
  }
}

TEST(FieldDefs, OffsetsStartAfterTheNullBitmap) {
  // The counts lie on both sides of the points where the bitmap grows: one byte serves eight
  // fields, so 8 need 1 byte and 9 need 2.
  for (auto [count, bitmap] : {std::pair{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}}) {
    TADLFieldDefs defs;
    AddIntegerFields(defs, count);
    defs.RecalcFieldOffsets();
    EXPECT_EQ(defs.GetDef(0)->MemoryOffset(), bitmap) << count;
    EXPECT_EQ(defs.GetDef(0)->DiskOffset(), bitmap) << count;
    // For nine fields the last one starts at 2 + 4 * 8 = 34, and the record ends at 38.
    EXPECT_EQ(defs.GetDef(count - 1)->MemoryOffset(), bitmap + 4 * (count - 1)) << count;
    EXPECT_EQ(defs.GetMemoryRecordBufferSize(), bitmap + 4 * count) << count;
  }
}

TEST(FieldDefs, DiskOffsetsFollowDiskSizesAndFlagsFollowTheFields) {
  TADLFieldDefs defs;
  defs.AddCreated()->SetFieldDefDataType(aftString, 20);  // 21 in memory, 6 on disk
  defs.AddCreated()->SetFieldDefDataType(aftAutoIncInteger, 0);
  defs.RecalcFieldOffsets();
  // In memory 1 + 21 = 22, on disk 1 + 6 = 7.
  EXPECT_EQ(defs.GetDef(1)->MemoryOffset(), 22);
  EXPECT_EQ(defs.GetDef(1)->DiskOffset(), 7);
  EXPECT_TRUE(defs.VarcharOrBLOBFieldsExists());
  EXPECT_TRUE(defs.AutoIncFieldsExists());
  EXPECT_FALSE(defs.DefaultValuesExists());
  defs.GetDef(0)->DefaultValue().SetAsString("x");
  // The default was added after the first calculation, so it is run again before the flag is read.
  defs.RecalcFieldOffsets();
  EXPECT_TRUE(defs.DefaultValuesExists());
}

// The fields lie at 1 to 4, 5 to 10, 11 to 14 and 15 to 18, so the record is 19 bytes long. Both
// text defaults are longer than their fields.
TEST(FieldDefs, DefaultsAreCutToTheFieldAndKeepTheTerminator) {
  TADLFieldDefs defs;
  TADLFieldDef* name = defs.AddCreated();
  name->SetFieldDefDataType(aftString, 3);  // 4 bytes
  name->DefaultValue().SetAsString("abcdefgh");
  TADLFieldDef* wide = defs.AddCreated();
  wide->SetFieldDefDataType(aftWideString, 2);  // 6 bytes
  wide->DefaultValue().SetAsWideString(u"wxyz");
  TADLFieldDef* count = defs.AddCreated();
  count->SetFieldDefDataType(aftInteger, 0);
  count->DefaultValue().SetAsInteger(-2);
  defs.AddCreated()->SetFieldDefDataType(aftInteger, 0);  // no default
  defs.RecalcFieldOffsets();

  // Four bytes more than the record needs, filled with 0xEE, so that a write past the end becomes
  // visible at index 19.
  std::vector<uint8_t> buffer(static_cast<std::size_t>(defs.GetMemoryRecordBufferSize()) + 4, 0xEE);
  const TADLRecordView record(buffer, defs);
  // Needed first, because applying the defaults clears only the null bits of fields that have one;
  // the last field must already be NULL.
  record.SetAllFieldsNull();
  defs.ApplyDefaultValuesToRecordBuffer(record);
  // Bits 0 to 2 are cleared; bit 3 of the field without a default and the four unused bits stay
  // set.
  EXPECT_EQ(buffer[0], 0xF8);  // fields 0 to 2 took their defaults
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[1])), "abc");
  const std::vector<uint8_t> wideBytes(buffer.begin() + 5, buffer.begin() + 11);
  // Six bytes hold two wide characters and a two-byte terminator, so "wxyz" is cut to "wx".
  EXPECT_EQ(wideBytes, (std::vector<uint8_t>{'w', 0, 'x', 0, 0, 0}));
  EXPECT_EQ(buffer[11], 0xFE);  // -2
  EXPECT_EQ(buffer[19], 0xEE);  // nothing written past the record
}

TEST(MetaObjectDefs, FindsByNameHashWhateverTheCase) {
  TADLFieldDefs defs;
  defs.AddCreated()->SetName(u"Id");
  defs.AddCreated()->SetName(u"name");
  defs.GetDef(1)->SetObjectID(12);
  EXPECT_EQ(defs.GetDefNumberByName(u"NAME"), 1);
  EXPECT_EQ(defs.GetDefNumberByName(u"name"), 1);
  EXPECT_EQ(defs.GetDefNumberByName(u"other"), -1);
  EXPECT_EQ(defs.GetDefByObjectId(12), defs.GetDef(1));
  // A name that is not found gives a null pointer or -1, while a position out of range raises an
  // error.
  EXPECT_EQ(defs.GetDefByName(u"none"), nullptr);
  EXPECT_THROW(defs.GetDef(2), rtl::ERangeError);
  // A name sharing another's hash is still told apart by its text.
  defs.AddCreated()->SetName(test::CollidingName1);
  EXPECT_EQ(defs.GetDefNumberByName(test::CollidingName2), -1);
  // Two names with equal hashes are now at positions 2 and 3. A lookup that stopped at the first
  // equal hash would answer 2 for both.
  defs.AddCreated()->SetName(u"fn7ihv3g");
  EXPECT_EQ(defs.GetDefNumberByName(test::CollidingName2), 3);
  EXPECT_EQ(defs.GetDefNumberByName(test::CollidingName1), 2);
  // A hash given with the name is the hash of both names: the text decides.
  EXPECT_EQ(defs.GetDefNumberByName(test::CollidingName2, GetNameHashW(test::CollidingName1, true)), 3);
  EXPECT_EQ(defs.GetDefNumberByName(u"NAME", GetNameHashW(u"name", true)), 1);
}

TEST(MetaObjectDefs, ListOperationsOwnAndReorder) {
  TADLIndexDefs defs;
  for (const char16_t* name : {u"A", u"B", u"C"}) defs.AddCreated()->SetName(name);
  // Takes A out and puts it back at position 2, which gives B, C, A.
  defs.Move(0, 2);
  EXPECT_EQ(defs.GetDef(2)->Name(), u"A");
  auto replacement = std::make_unique<TADLIndexDef>();
  replacement->SetName(u"D");
  // Replaces B, giving D, C, A; the list takes ownership of the new definition. Deleting position
  // 1 then removes C.
  defs.SetIndexDef(0, std::move(replacement));
  defs.Delete(1);
  ASSERT_EQ(defs.Count(), 2);
  EXPECT_EQ(defs.GetDef(0)->Name(), u"D");
  EXPECT_EQ(defs.GetDef(1)->Name(), u"A");
  const uint64_t changes = defs.ChangeCount();
  defs.Clear();
  EXPECT_EQ(defs.Count(), 0);
  EXPECT_NE(defs.ChangeCount(), changes);  // lookups made before are stale
}

TEST(MetaObjectDefs, AssignRefusesADuplicateNameAfterCopyingWhatCameBefore) {
  TADLFieldDefs source;
  // The names A and a are the same to the list. AddCreated and SetName do not check for that, so
  // the clash first shows in Assign.
  for (const char16_t* name : {u"A", u"B", u"a", u"C"}) source.AddCreated()->SetName(name);
  TADLFieldDefs copy;
  copy.AddCreated()->SetName(u"Old");
  EXPECT_EQ(test::RaisedBy([&] { copy.Assign(source); }).Message(),
            u"Duplicate field name a - Native error: 10424");
  // The old content was dropped, then A and B were copied before the third name failed. After such
  // an error the target is a partial copy, not its former self.
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetDef(1)->Name(), u"B");
}

TEST(MetaObjectDefs, AListWithoutItsOwnItemKindCannotMakeOne) {
  // The plain base list does not know which kind of item to make; only the derived lists can.
  TADLMetaObjectDefs defs;
  EXPECT_EQ(test::RaisedBy([&] { defs.InternalAddCreated(); }).Message(),
            u"The method 'InternalAddCreated' not overrided in class 'TADLMetaObjectDefs' - Native error: 30339");
}

// An index over the given columns: name, descending, case-insensitive.
struct TColumn {
  const char16_t* Name;
  bool Descending;
  bool CaseInsensitive;
};

void AddIndex(TADLIndexDefs& defs, int32_t objectID, std::initializer_list<TColumn> columns) {
  TADLIndexDef* index = defs.AddCreated();
  index->SetObjectID(objectID);
  // The columns have to exist before GetIndexColumn is called, which raises an error for a number
  // out of range.
  index->SetColumnCount(static_cast<int32_t>(columns.size()));
  int32_t i = 0;
  for (const TColumn& column : columns) {
    index->GetIndexColumn(i).SetFieldName(column.Name);
    index->GetIndexColumn(i).SetDescending(column.Descending);
    // The counter advances in the last of the three calls, so all three set the same column.
    index->GetIndexColumn(i++).SetCaseInsensitive(column.CaseInsensitive);
  }
}

// Returns an owning pointer. Used as List(...).get() in a call, the list lives until that full
// expression ends, which is long enough for the call.
std::unique_ptr<TADLWideStringList> List(std::initializer_list<const char16_t*> items) {
  auto list = std::make_unique<TADLWideStringList>();
  for (const char16_t* item : items) list->Add(item);
  return list;
}

// FindIndex returns the object id of the first index, in list order, whose leading columns fit all
// three lists, or -1. The four indexes differ in direction, case and columns, so the result shows
// which rule decided.
TEST(IndexDefs, FindIndexRules) {
  TADLIndexDefs defs;
  AddIndex(defs, 10, {{u"Name", true, false}});
  AddIndex(defs, 11, {{u"Name", false, true}, {u"City", false, false}});
  AddIndex(defs, 12, {{u"City", false, false}});
  AddIndex(defs, 13, {{u"Gr\u00f6\u00dfe", false, false}});
  // The three lists run in parallel: entry i of the directions and cases belongs to field i.
  struct TCase {
    std::initializer_list<const char16_t*> Fields, Directions, Cases;
    int32_t Expected;
  };
  const TCase cases[] = {
      {{u"NAME"}, {u""}, {u""}, 10},                          // names compare upper-cased
      {{u"name"}, {u"ASC"}, {u""}, 11},                       // "ASC" skips the descending index
      {{u"name"}, {u"DESC"}, {u"NO_CASE"}, -1},               // no descending, case-insensitive one
      {{u"name"}, {u"asc"}, {u"CASE"}, 10},                   // other entries accept both
      {{u"Name", u"City"}, {u"", u""}, {u"", u""}, 11},       // leading columns, in order
      {{u"City", u"Name"}, {u"", u""}, {u"", u""}, -1},
      {{}, {}, {}, 10},                                       // empty lists: the first index
      {{u"Names"}, {u""}, {u""}, -1},                         // whole names only
      {{u"GR\u00d6\u00dfE"}, {u""}, {u""}, 13},             // beyond ASCII too; sharp s stays
      {{u"GR\u00d6SSE"}, {u""}, {u""}, -1},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(defs.FindIndex(List(c.Fields).get(), List(c.Directions).get(), List(c.Cases).get()), c.Expected)
        << c.Expected;
  }
  auto one = List({u"Name"});
  auto none = List({});
  // The list with "Name" serves as directions and cases too; an entry that is none of the known
  // words accepts both kinds.
  EXPECT_TRUE(defs.IsIndexExists(one.get(), one.get(), one.get()));
  // Each missing list has a code of its own, and so has each list whose length differs from that
  // of the fields.
  EXPECT_EQ(CodeOf([&] { defs.FindIndex(nullptr, one.get(), one.get()); }), 10389);
  EXPECT_EQ(CodeOf([&] { defs.FindIndex(one.get(), nullptr, one.get()); }), 10390);
  EXPECT_EQ(CodeOf([&] { defs.FindIndex(one.get(), one.get(), nullptr); }), 10391);
  EXPECT_EQ(test::RaisedBy([&] { defs.FindIndex(one.get(), none.get(), one.get()); }).Message(),
            u"Error - different lists length. L1 = 1, L2 = 0 - Native error: 10276");
  EXPECT_EQ(CodeOf([&] { defs.FindIndex(one.get(), one.get(), none.get()); }), 10277);
}

TEST(IndexDef, AssignByNamesAndFindField) {
  rtl::TStringList fields, directions, cases, shortList;
  fields.SetText(u"Name\r\nCity\r\n");
  directions.SetText(u"DESC\r\ndesc\r\n");
  cases.SetText(u"NO_CASE\r\nCASE\r\n");
  shortList.SetText(u"DESC\r\n");
  TADLIndexDef index;
  index.AssignByNames(fields, directions, cases);
  ASSERT_EQ(index.ColumnCount(), 2);
  EXPECT_TRUE(index.GetIndexColumn(0).Descending());
  // The second direction is the lower-case "desc", so that column is ascending.
  EXPECT_FALSE(index.GetIndexColumn(1).Descending());  // only exactly "DESC"
  EXPECT_TRUE(index.GetIndexColumn(0).CaseInsensitive());
  EXPECT_EQ(index.FindField(u"CITY"), 1);
  EXPECT_EQ(index.FindField(u"Street"), -1);
  // Both columns now have names with the same hash, so FindField has to compare the text to answer
  // 1 and not 0.
  fields.SetText(std::u16string(test::CollidingName1) + u"\r\nfn7ihv3g\r\n");
  index.AssignByNames(fields, directions, cases);
  EXPECT_EQ(index.FindField(test::CollidingName2), 1);
  // One entry against two fields; the codes tell a short direction list from a short case list.
  EXPECT_EQ(CodeOf([&] { index.AssignByNames(fields, shortList, cases); }), 10278);
  EXPECT_EQ(CodeOf([&] { index.AssignByNames(fields, directions, shortList); }), 10279);
  EXPECT_THROW(index.GetIndexColumn(2), rtl::ERangeError);
}

TEST(ConstraintDefs, ForeignKeyFlagsAndActions) {
  TADLConstraintDefs defs;
  defs.AddPK()->SetName(u"PK");
  TADLConstraintDefForeignKeyAction* action = defs.AddFKAction();
  action->SetName(u"FKA");
  action->SetDeleteAction(cfkaNoAction);
  action->SetUpdateAction(cfkaNoAction);
  TADLConstraintDefForeignKey* key = defs.AddFK();
  key->SetName(u"FK");
  key->Columns.push_back({u"Ref", 4});
  key->SetReferencedTableName(u"Old");
  key->SetReferencedTableName(u"Cust");
  // The hash follows the second name set and ignores case, so CUST gives the hash of Cust.
  EXPECT_EQ(key->ReferencedTableNameCRC(), GetNameHashW(u"CUST", true));
  EXPECT_TRUE(defs.ForeignKeysExists());
  EXPECT_TRUE(defs.ForeignKeysActionsExists());
  // An action definition exists but says no action for both events, and that does not count.
  EXPECT_FALSE(defs.GetForeignKeysActionsDeleteExists());
  action->SetDeleteAction(cfkaDefault);  // the default counts as an action
  EXPECT_TRUE(defs.GetForeignKeysActionsDeleteExists());
  EXPECT_FALSE(defs.GetForeignKeysActionsUpdateExists());

  TADLConstraintDefs extracted;
  defs.ExtractForeignKeys(&extracted);
  ASSERT_EQ(defs.Count(), 1);
  // Extraction moves the key out but leaves the flag true, so the flag cannot be used afterwards
  // to tell whether a key is left. Delete, further down, does work it out again.
  EXPECT_TRUE(defs.ForeignKeysExists());  // the flags stay as they were
  ASSERT_EQ(extracted.Count(), 1);
  EXPECT_EQ(extracted.GetDef(0)->ConstraintType(), ctFK);
  EXPECT_EQ(static_cast<TADLConstraintDefForeignKey*>(extracted.GetDef(0))->Columns[0].ColumnName, u"Ref");
  EXPECT_EQ(static_cast<TADLConstraintDefForeignKey*>(extracted.GetDef(0))->ReferencedTableNameCRC(),
            GetNameHashW(u"cust", true));

  TADLConstraintDefs again;
  // Assign works out the flags of the target from the definitions it copies.
  again.Assign(extracted);
  EXPECT_TRUE(again.ForeignKeysExists());
  again.Delete(0);
  EXPECT_FALSE(again.ForeignKeysExists());  // recomputed from what remains
  defs.Assign(extracted);
  defs.Clear();
  EXPECT_FALSE(defs.ForeignKeysExists());
}

TEST(ConstraintDefs, AssignCopiesEveryKindDeep) {
  TADLConstraintDefs defs;
  TADLConstraintDefCheck* check = defs.AddCheck();
  check->SetName(u"CHK");
  check->SetNames(u"Price");
  check->MinValue().SetAsInteger(1);
  defs.AddNotNull()->SetNames(u"Id");
  defs.AddUnique()->Columns.push_back({u"Code", 2});
  TADLConstraintDefs copy;
  copy.Assign(defs);
  // Changed after copying; the copy must still have 1 as its minimum.
  check->MinValue().SetAsInteger(5);
  ASSERT_EQ(copy.Count(), 3);
  // Checked with dynamic_cast, as the copy must be of the derived kind. The plain casts below rely
  // on the order Check, NotNull, Unique.
  auto* copiedCheck = dynamic_cast<TADLConstraintDefCheck*>(copy.GetDef(0));
  ASSERT_NE(copiedCheck, nullptr);
  EXPECT_EQ(copiedCheck->ColumnName(), u"Price");
  EXPECT_EQ(copiedCheck->MinValue().AsInteger(), 1);
  EXPECT_TRUE(copiedCheck->MaxValue().IsNull());
  EXPECT_EQ(static_cast<TADLConstraintDefNotNull*>(copy.GetDef(1))->ColumnName(), u"Id");
  EXPECT_EQ(static_cast<TADLConstraintDefUnique*>(copy.GetDef(2))->Columns[0].ColumnObjectID, 2);
}

TEST(ViewDefs, ChildrenByHashAndTheirReaders) {
  auto children = List({u"Orders", u"Customers"});
  // Written in another case than the view's own name, so the chain from V_Orders to V_Top to
  // V_Peak holds only if names are matched without regard to case.
  auto viewChildren = List({u"V_ORDERS"});
  auto topChildren = List({u"v_top"});
  auto others = List({u"Customers"});
  auto columns = List({u"A", u"B"});
  TADLViewDefs views;
  views.Add(std::make_unique<TADLViewDef>(u"V_Orders", u"select * from Orders", *children, columns.get(), true, u"c"));
  views.Add(std::make_unique<TADLViewDef>(u"V_Top", u"select * from V_Orders", *viewChildren, nullptr, false, u""));
  views.Add(std::make_unique<TADLViewDef>(u"V_Peak", u"select * from V_Top", *topChildren, nullptr, false, u""));
  views.Add(std::make_unique<TADLViewDef>(u"V_Customers", u"select * from Customers", *others, nullptr, false, u""));
  // Points into the list, so it may be used only before DeleteChildren removes this view.
  const TADLViewDef* view = views.GetDef(0);
  EXPECT_TRUE(view->WithCheckOption());
  EXPECT_EQ(view->ColumnNames().Count(), 2);
  EXPECT_GT(view->CreationDate(), 0);
  EXPECT_TRUE(views.FindChildren(u"customers"));
  EXPECT_FALSE(views.FindChildren(u"Products"));

  TADLViewDef copy;
  copy.Assign(*view);
  // FindChild takes a hash instead of a name, so the caller has to hash without regard to case, as
  // the true does here.
  EXPECT_TRUE(copy.FindChild(GetNameHashW(u"ORDERS", true)));
  EXPECT_EQ(copy.CreationDate(), view->CreationDate());

  // The views of the deleted views go too, down the chain.
  views.DeleteChildren(u"orders");
  ASSERT_EQ(views.Count(), 1);
  EXPECT_EQ(views.GetDef(0)->Name(), u"V_Customers");
}

}  // namespace
