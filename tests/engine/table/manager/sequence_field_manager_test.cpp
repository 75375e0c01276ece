// The sequence manager and the filling of autoincrement fields by the field
// manager.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/system.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::AddField;
using test::CodeOf;
using test::RaisedBy;
using test::TTestDatabaseData;
using test::TTestSession;

// Fixture around one sequence that the constructor sets to a last value of 5. The two sessions let
// a test tell state kept per session from the state of the shared sequence.
class SequenceManagerTest : public ::testing::Test {
protected:
  SequenceManagerTest() : FSequences(&FDatabase) {
    // Being the first one created, this sequence gets id 1, which the tests pass to the calls that
    // take an id.
    FSequence = &FSequences.GetOrCreateSequenceDefByName(u"$S_Autoinc$Orders$No");
    FSequence->SetLastValue(5);
  }

  // Declared before FSequences, which takes its address on construction, so the database data is
  // built first and destroyed last.
  TTestDatabaseData FDatabase;
  TADLBaseSequenceManager FSequences;
  TADLSequenceDef* FSequence;
  TTestSession FSession{1}, FOther{2};
};

TEST_F(SequenceManagerTest, GetOrCreateFindsByNameOrMakesOneWithANewId) {
  EXPECT_EQ(FSequence->ObjectID(), 1);
  // The same name in lower case gives the same object, so names are matched without regard to case
  // and no second sequence is made.
  EXPECT_EQ(&FSequences.GetOrCreateSequenceDefByName(u"$s_autoinc$orders$no"), FSequence);
  EXPECT_EQ(FSequences.GetOrCreateSequenceDefByName(u"Other").ObjectID(), 2);
  // Creating the second sequence must not move the first: FSequence still has to point at the
  // definition with id 1.
  EXPECT_EQ(&FSequences.GetSequenceDef(1), FSequence);
}

TEST_F(SequenceManagerTest, UnknownIdsRaiseTheirOperationsCodes) {
  // The overload without a supplied value and the one with it report a missing sequence under
  // different codes.
  EXPECT_EQ(CodeOf([&] { FSequences.GetNextVal(FSession, 9); }), 30010);
  EXPECT_EQ(CodeOf([&] { FSequences.GetNextVal(FSession, 9, 1); }), 12296);
  EXPECT_EQ(CodeOf([&] { FSequences.GetLastVal(FSession, 9); }), 30011);
  EXPECT_EQ(RaisedBy([&] { FSequences.GetSequenceDef(9); }).Message(),
            u"Sequence #9 not found - Native error: 30013");
}

TEST_F(SequenceManagerTest, LastValuesBelongToTheSession) {
  // The sequence stood at 5 and steps by 1, so this session gets 6.
  EXPECT_EQ(FSequences.GetNextVal(FSession, 1), 6);
  EXPECT_EQ(FSequences.GetLastVal(FSession, 1), 6);
  // The sequence exists and FSession has already drawn from it, but FOther has not, so its lookup
  // raises instead of giving 6.
  EXPECT_EQ(RaisedBy([&] { FSequences.GetLastVal(FOther, 1); }).Message(),
            u"No SequenceLastValue in session for sequence '$S_Autoinc$Orders$No'. Call GetNextVal first - Native "
            u"error: 30012");
  // The supplied 3 lies behind the sequence's 6 but still becomes FOther's last value; FSession's
  // own 6 is untouched.
  FSequences.GetNextVal(FOther, 1, 3);
  EXPECT_EQ(FSequences.GetLastVal(FOther, 1), 3);
  EXPECT_EQ(FSequences.GetLastVal(FSession, 1), 6);
}

TEST_F(SequenceManagerTest, SuppliedValuesMoveTheSequenceOnlyForward) {
  struct Case {
    int64_t Increment, Supplied, LastAfter;
  };
  // Each case starts from 5. With increment 1, 100 moves the sequence and 3 does not; with -1 it
  // is the other way round. An increment of 0 acts like a negative one here, as 3 is taken over.
  for (const Case& c : {Case{1, 100, 100}, Case{1, 3, 5}, Case{-1, 100, 5}, Case{-1, 3, 3}, Case{0, 3, 3}}) {
    FSequence->SetLastValue(5);
    FSequence->SetIncrement(c.Increment);
    // The supplied value comes back unchanged even where the sequence stays at 5, and the session
    // remembers it as its last value.
    EXPECT_EQ(FSequences.GetNextVal(FSession, 1, c.Supplied), c.Supplied);
    EXPECT_EQ(FSequence->LastValue(), c.LastAfter) << c.Increment << " " << c.Supplied;
    EXPECT_EQ(FSequences.GetLastVal(FSession, 1), c.Supplied);
  }
}

TEST_F(SequenceManagerTest, GeneratedNames) {
  // The arguments give the field part before the table part, while the name has them the other way
  // round. A linked name gets no random suffix.
  EXPECT_EQ(FSequences.GenerateSequenceName(false, u"No", u"Orders"), u"$S_Linked$Orders$No");
  // A fixed seed makes the suffix the same on each run; the checks below rest on its range, not on
  // its exact value.
  rtl::RandSeed(7);
  std::u16string name = FSequences.GenerateSequenceName(true, u"No", u"Orders");
  // The prefix is 20 characters long. Without at least one character after it, std::stoi would
  // throw on an empty string.
  ASSERT_GT(name.size(), 20u);
  EXPECT_EQ(name.substr(0, 20), u"$S_Autoinc$Orders$No");
  int32_t suffix = std::stoi(std::string(name.begin() + 20, name.end()));
  EXPECT_GE(suffix, 0);
  EXPECT_LT(suffix, 65535);
}

// A table with autoincrement fields of several widths, created through the
// test storage, and a record buffer of its layout.
class AutoIncTest : public ::testing::Test {
protected:
  AutoIncTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<test::TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    TADLFieldDefs fields;
    // Field numbers follow the order of these calls: 0 to 2 are the autoincrement fields and 3 is
    // the plain integer. The tests address the fields by these numbers.
    AddField(fields, u"Int", aftAutoIncInteger);
    AddField(fields, u"Card", aftAutoIncCardinal);
    AddField(fields, u"Small", aftAutoIncSmallint);
    AddField(fields, u"Plain", aftInteger);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    // The size is asked for after CreateTable, once the table has its fields.
    FRecord.assign(static_cast<std::size_t>(FTable->GetRecordBufferSize()), 0);
    View().SetAllFieldsNull();
  }

  TADLRecordView View() { return TADLRecordView(FRecord, Fields()); }
  const TADLFieldDefs& Fields() { return FTable->FieldManager()->FieldDefs(); }
  // Reaches the sequence through the object id stored in the field definition, so tests need not
  // know which ids CreateTable handed out.
  TADLSequenceDef& Sequence(int32_t fieldNo) {
    return FTable->SequenceManager()->GetSequenceDef(Fields().GetDef(fieldNo)->SequenceDefObjectId());
  }
  // Writes the raw value and then clears the null flag. Without the second step Apply would treat
  // the field as empty and generate a value over it. T has to match the field's width and
  // signedness.
  template <typename T>
  void Supply(int32_t fieldNo, T value) {
    std::span<uint8_t> bytes = View().FieldBytes(*Fields().GetDef(fieldNo));
    rtl::TByteWriter(bytes).Write<T>(value);
    View().SetFieldNull(fieldNo, false);
  }
  // Reads the raw bytes without looking at the null flag, so it suits fields known to be filled.
  template <typename T>
  T Stored(int32_t fieldNo) {
    std::span<uint8_t> bytes = View().FieldBytes(*Fields().GetDef(fieldNo));
    return rtl::TByteReader(bytes).Read<T>();
  }
  void Apply() { FTable->FieldManager()->ApplyAutoIncValuesToRecordBuffer(FSession, FRecord); }

  TTestDatabaseData FDatabase;
  TTestSession FSession{1};
  test::TTestCursor FCursor;
  test::TTestTableData* FTable;
  std::vector<uint8_t> FRecord;
};

TEST_F(AutoIncTest, NullFieldsGetTheNextValueAndAreNoLongerNull) {
  Apply();
  for (int32_t fieldNo = 0; fieldNo < 3; ++fieldNo) EXPECT_FALSE(View().IsFieldNull(fieldNo));
  EXPECT_TRUE(View().IsFieldNull(3));  // not an autoincrement field
  // Three times 1, not 1, 2, 3: the fields draw from separate sequences.
  EXPECT_EQ(Stored<int32_t>(0), 1);
  EXPECT_EQ(Stored<uint32_t>(1), 1u);
  EXPECT_EQ(Stored<int16_t>(2), 1);
  // Without this reset the values just written would count as supplied ones and be kept.
  View().SetAllFieldsNull();
  Apply();
  EXPECT_EQ(Stored<int32_t>(0), 2);
  EXPECT_EQ(FTable->SequenceManager()->GetLastVal(FSession, Sequence(0).ObjectID()), 2);
}

TEST_F(AutoIncTest, SuppliedValuesAreRegisteredAndKept) {
  Supply<int32_t>(0, 100);
  Apply();
  EXPECT_EQ(Stored<int32_t>(0), 100);
  EXPECT_EQ(Sequence(0).LastValue(), 100);
  View().SetAllFieldsNull();
  // 50 is behind the last value 100, so the sequence stays there and the next generated value is
  // 101, not 51.
  Supply<int32_t>(0, 50);
  Apply();
  EXPECT_EQ(Sequence(0).LastValue(), 100);
  View().SetAllFieldsNull();
  Apply();
  EXPECT_EQ(Stored<int32_t>(0), 101);
}

TEST_F(AutoIncTest, NegativeValuesOfSignedFieldsAreSignExtended) {
  // Read as unsigned, -5 and -3 would lie far above the last value and
  // push both sequences beyond their field's range.
  Supply<int32_t>(0, -5);
  // Taken as an unsigned 16-bit number, -3 would be 65533, beyond the largest smallint, 32767.
  Supply<int16_t>(2, -3);
  Supply<uint32_t>(1, 4000000000u);
  Apply();
  EXPECT_EQ(Sequence(0).LastValue(), 0);
  EXPECT_EQ(Sequence(2).LastValue(), 0);
  // Read as a signed 32-bit number this would be -294967296, and the sequence would have stayed at
  // 0.
  EXPECT_EQ(Sequence(1).LastValue(), 4000000000);  // unsigned fields stay unsigned
  // The session remembers the supplied -5 although the sequence did not move.
  EXPECT_EQ(FTable->SequenceManager()->GetLastVal(FSession, Sequence(0).ObjectID()), -5);
  EXPECT_EQ(Stored<int32_t>(0), -5);
}

TEST_F(AutoIncTest, ANegativeIncrementFollowsSmallerSuppliedValues) {
  // With a downward step -20 lies ahead of 0, so the sequence follows it and the next generated
  // value is -21.
  Sequence(0).SetIncrement(-1);
  Sequence(0).SetLastValue(0);
  Supply<int32_t>(0, -20);
  Apply();
  EXPECT_EQ(Sequence(0).LastValue(), -20);
  View().SetAllFieldsNull();
  Apply();
  EXPECT_EQ(Stored<int32_t>(0), -21);
}

TEST_F(AutoIncTest, InsertingThroughTheTableFillsTheRecord) {
  FCursor.OpenOn(*FTable);
  FCursor.Record().SetAllFieldsNull();
  ASSERT_TRUE(FTable->InsertRecord(FCursor));
  EXPECT_EQ(FCursor.CurrentRecordID, (TADLRecordID{1, 0}));
  // The field was null before the insert, so the insert itself filled it, in the cursor's own
  // record.
  EXPECT_FALSE(FCursor.Record().IsFieldNull(0));
  EXPECT_EQ(FTable->RecordManager()->GetRecordCount(), 1);
}

}  // namespace
}  // namespace adl
