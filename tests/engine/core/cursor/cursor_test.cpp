// The abstract cursor's own bodies, through a cursor over tables in memory:
// record-buffer figures, field access with and without a projection, BLOB
// values and streams, defaults, bookmarks and refresh.
#include "engine/core/cursor/cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_cursor.h"
#include "support/raised_error.h"

namespace {

using namespace adl;
using adl::test::CodeOf;
using adl::test::TFakeCursor;
using adl::test::TFakeSession;
using adl::test::TFakeTable;

// Id, Name, Memo, Price, Flag, WMemo: stored field numbers.
enum { Id, Name, Memo, Price, Flag, WMemo };

// Stands in for the dataset above a cursor and records the calls the cursor makes to it. Cursor
// has to be set before the first refresh, because ActivateFilters and Handle use it directly.
class TCountingDataset : public TADLCursorDataset {
public:
  // One entry per call, in call order, so a test can check both how often calculated fields were
  // asked for and for which buffer. The pointers are borrowed, not owned.
  std::vector<uint8_t*> CalcFieldBuffers;
  int32_t ActivateFiltersCount = 0;
  int32_t UpdateIndexDefinitionsCount = 0;
  TADLCursor* Cursor = nullptr;

  void ClearAndGetCalcFields(uint8_t* recordBuffer) override { CalcFieldBuffers.push_back(recordBuffer); }
  void ActivateFilters() override {
    ++ActivateFiltersCount;
    // Installs a filter that accepts every record. After a refresh, IsFilterApplied can then be
    // true again only if this call was made after the old filters were taken off.
    Cursor->FilterRecord = [](uint8_t*, TADLCursorDataset*) { return true; };
  }
  void UpdateIndexDefinitions(TADLCursor&) override { ++UpdateIndexDefinitionsCount; }
  TADLCursor* Handle() const override { return Cursor; }
};

// Gives every test an open cursor over table T with six fields and one current record buffer. The
// fields are added in the order of the enum above, so its values serve as stored field numbers.
class CursorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The order matters: the table is complete before the session takes it over, the cursor opens
    // it by name from that session, and only then can a buffer be allocated, since its size
    // follows from the field definitions.
    auto table = std::make_unique<TFakeTable>();
    AddField(table->Fields, u"Id", aftInteger, 0);
    // Name is the one field with a default, so the default-value test can tell it apart from Id,
    // which stays NULL.
    AddField(table->Fields, u"Name", aftString, 10)->DefaultValue().SetAsString("abc");
    AddField(table->Fields, u"Memo", aftMemo, 0);
    AddField(table->Fields, u"Price", aftFloat(), 0);
    AddField(table->Fields, u"Flag", aftBoolean, 0);
    AddField(table->Fields, u"WMemo", aftWideMemo, 0);
    TADLIndexDef* index = table->Indexes.AddCreated();
    index->SetName(u"ByName");
    // The number that IndexID has to return once the name ByName has been resolved.
    index->SetObjectID(17);
    FSession.Tables[u"T"] = std::move(table);
    FCursor.SetTableName(u"T");
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FBuffer = FCursor.AllocateRecordBuffer();
    FCursor.SetCurrentRecordBuffer(FBuffer);
    FCursor.CheckInvariants();
  }
  void TearDown() override {
    // Runs after every test, also after those that leave the table closed, so both the invariants
    // and FreeRecordBuffer have to work on a closed cursor.
    FCursor.CheckInvariants();
    FCursor.FreeRecordBuffer(FBuffer);
  }

  static TADLAdvancedFieldType aftFloat() { return aftDouble; }
  // The list owns the new definition; the returned pointer lets the caller go on configuring it,
  // as SetUp does with the default of Name.
  static TADLFieldDef* AddField(TADLFieldDefs& defs, std::u16string_view name, TADLAdvancedFieldType type,
                                int32_t size) {
    TADLFieldDef* field = defs.AddCreated();
    field->SetName(name);
    field->SetFieldDefDataType(type, size);
    return field;
  }

  // Appends a record with these values; BLOBs are given as bytes.
  void AddRecord(int32_t id, const char* name, double price, std::string memo = {}, std::string wideMemo = {}) {
    // FBuffer is used as scratch space here, so whatever record it held is lost. A test that wants
    // the stored record in the buffer calls GetRecordBuffer afterwards.
    FCursor.InternalInitRecord(FBuffer, false);
    TADLVariant idValue, nameValue, priceValue;
    idValue.SetAsInteger(id);
    // The true selects stored field numbers, so the helper writes the right columns whatever
    // projection is in force.
    FCursor.SetFieldValue(idValue, Id, true, nullptr);
    nameValue.SetAsString(name);
    FCursor.SetFieldValue(nameValue, Name, true, nullptr);
    priceValue.SetAsDouble(price);
    FCursor.SetFieldValue(priceValue, Price, true, nullptr);
    test::TFakeRecord record;
    // Copies the null bitmap and the field values, bytes 0 to 41, and leaves out the bookmark that
    // starts at 42.
    record.Bytes.assign(FBuffer, FBuffer + FCursor.BookmarkOffset());
    if (!memo.empty()) record.Blobs[Memo] = memo;
    if (!wideMemo.empty()) record.Blobs[WMemo] = wideMemo;
    const TADLRecordView stored(record.Bytes, *FCursor.FieldDefs());
    // SetFieldValue refuses BLOB fields, so their null bits are set by hand in the copy. An empty
    // string therefore means NULL, not a BLOB of length zero.
    stored.SetFieldNull(Memo, memo.empty());
    stored.SetFieldNull(WMemo, wideMemo.empty());
    FSession.Table(u"T").Records.push_back(std::move(record));
  }

  // The projection Fields, each under the alias at the same place.
  void Project(std::initializer_list<const char16_t*> fields, std::initializer_list<const char16_t*> aliases) {
    TADLWideStringList fieldList, aliasList;
    for (const char16_t* field : fields) fieldList.Add(field);
    for (const char16_t* alias : aliases) aliasList.Add(alias);
    // Both lists must have the same length, as entry i of one belongs to entry i of the other. A
    // later call replaces the earlier projection, which the BLOB projection test relies on.
    FCursor.ApplyProjection(fieldList, aliasList);
    FCursor.CheckInvariants();
  }

  // Declared before the cursor, which takes its address; members are destroyed in reverse order,
  // so the session outlives the cursor.
  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  uint8_t* FBuffer = nullptr;
};

// Six fields need one bitmap byte, so the values start at 1. WMemo lies at 1 + 4 + 11 + 8 + 8 + 2
// = 34 and ends at 42, where the bookmark begins.
TEST_F(CursorTest, BufferFiguresOfAMixedTable) {
  EXPECT_EQ(FCursor.FieldValuesOffset(), 1);
  // Id 4, Name 11, Memo 8, Price 8, Flag 2, WMemo 8 after one bitmap byte.
  EXPECT_EQ(FCursor.FieldDefs()->GetDef(WMemo)->MemoryOffset(), 34);
  EXPECT_EQ(FCursor.BookmarkOffset(), 42);
  EXPECT_EQ(FCursor.KeyOffset(), 42);
  // The key buffer adds the 6-byte record id to the 42 bytes before it; the record adds one more
  // byte for the bookmark flag, which gives 49.
  EXPECT_EQ(FCursor.KeyBufferSize(), 48);
  EXPECT_EQ(FCursor.RecordSize(), 49);
  EXPECT_EQ(FCursor.RecordBufferSize(), 49);
  EXPECT_EQ(FCursor.CalculatedFieldsOffset(), 49);
  // On disk the varchar and BLOBs hold 6-byte references.
  EXPECT_EQ(FCursor.GetDiskRecordSize(), 1 + 4 + 6 + 6 + 8 + 2 + 6);
  EXPECT_NE(FCursor.TempRecordBuffer(), nullptr);  // made with the first record buffer
}

// Name takes its default only if the second argument is true and the table is not temporary. The
// three calls go through the combinations on the same buffer, so the last one also shows that an
// earlier default is wiped again.
TEST_F(CursorTest, DefaultsOnlyWhenInsertingIntoATableThatIsNotTemporary) {
  FCursor.InternalInitRecord(FBuffer, false);
  // All eight bits are set, including the two that belong to no field.
  EXPECT_EQ(FBuffer[0], 0xFF);  // every field NULL
  FCursor.InternalInitRecord(FBuffer, true);
  EXPECT_FALSE(FCursor.RecordView(FBuffer).IsFieldNull(Name));
  EXPECT_TRUE(FCursor.RecordView(FBuffer).IsFieldNull(Id));
  // Name starts at byte 5: one bitmap byte and four bytes of Id come before it.
  EXPECT_STREQ(reinterpret_cast<const char*>(FBuffer + 5), "abc");
  FCursor.Flags().Temporary = true;
  FCursor.InternalInitRecord(FBuffer, true);
  EXPECT_TRUE(FCursor.RecordView(FBuffer).IsFieldNull(Name));

  // Filled with 0xAB beforehand, so a byte that the call left untouched would show up in the
  // checks below.
  std::vector<uint8_t> key(static_cast<std::size_t>(FCursor.KeyBufferSize()), 0xAB);
  FCursor.InternalInitKeyBuffer(key.data());
  EXPECT_EQ(key[0], 0xFF);
  EXPECT_EQ(key.back(), 0);  // zero-filled, record id included
}

TEST_F(CursorTest, FieldValuesThroughAProjection) {
  AddRecord(7, "Pen", 2.5);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  // Reverses the stored order: visible field 0 is Price, stored as 3, and visible field 1 is Name,
  // stored as 1. Reading with the wrong kind of number would give another column.
  Project({u"Price", u"Name"}, {u"", u"Title"});
  EXPECT_EQ(FCursor.VisibleFieldDefs()->GetDef(1)->Name(), u"Title");

  TADLVariant value;
  FCursor.GetFieldValue(value, 0, false, true);
  EXPECT_EQ(value.AsDouble(), 2.5);
  FCursor.GetFieldValue(value, 1, false, false);
  EXPECT_EQ(value.AsString(), "Pen");
  EXPECT_TRUE(value.IsDataLinked());  // without the copy flag it points into the buffer
  // Id is not part of the projection, yet its stored number still reaches it.
  FCursor.GetFieldValue(value, Id, true, true);
  EXPECT_EQ(value.AsInteger(), 7);

  TADLVariant title;
  title.SetAsString("Book");
  // Written by visible number 1 and read back by stored number Name, so both ways must lead to the
  // same bytes.
  FCursor.SetFieldValue(title, 1, false, nullptr);
  FCursor.GetFieldValue(value, Name, true, true);
  EXPECT_EQ(value.AsString(), "Book");

  double price = 0;
  // The raw accessors take visible numbers too: 0 is Price, whose eight bytes are copied straight
  // into the double.
  EXPECT_TRUE(FCursor.GetFieldData(0, &price, FBuffer));
  EXPECT_EQ(price, 2.5);
  price = 4.0;
  FCursor.SetFieldData(0, &price, FBuffer);
  FCursor.GetFieldValue(value, Price, true, true);
  EXPECT_EQ(value.AsDouble(), 4.0);
  // A null data pointer sets the field to NULL.
  FCursor.SetFieldData(1, nullptr, FBuffer);
  EXPECT_TRUE(FCursor.RecordView(FBuffer).IsFieldNull(Name));

  // The limit depends on the numbering: with two visible fields 2 is the first invalid number,
  // with six stored ones it is 6. Reading, writing and raw access have their own codes, so the
  // error tells which call was at fault.
  EXPECT_EQ(test::RaisedBy([&] { FCursor.GetFieldValue(value, 2, false, true); }).Message(),
            u"Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10737");
  EXPECT_EQ(CodeOf([&] { FCursor.GetFieldValue(value, 6, true, true); }), 10317);
  EXPECT_EQ(CodeOf([&] { FCursor.SetFieldValue(value, 2, false, nullptr); }), 10738);
  EXPECT_EQ(CodeOf([&] { FCursor.SetFieldValue(value, -1, true, nullptr); }), 10318);
  EXPECT_EQ(CodeOf([&] { FCursor.GetFieldData(2, &price, FBuffer); }), 10005);
  EXPECT_EQ(CodeOf([&] { FCursor.SetFieldData(2, &price, FBuffer); }), 10006);
}

// Reads keep each column's lookup; every change of either definition list
// must be seen by the next read.
TEST_F(CursorTest, FieldReadsFollowEveryChangeOfTheFieldMap) {
  AddRecord(7, "Pen", 2.5);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  // Reads visible column 0 into a new variant each time, so nothing can carry over from the read
  // before.
  const auto first = [&] {
    TADLVariant value;
    FCursor.GetFieldValue(value, 0, false, true);
    return value.AsString();
  };
  EXPECT_EQ(first(), "7");
  Project({u"Price", u"Name"}, {u"", u""});
  EXPECT_EQ(first(), "2.5");
  // The move swaps the two visible columns without a new projection, so a lookup kept from the
  // last read would still return the price.
  FCursor.EditVisibleFieldDefs()->Move(1, 0);
  EXPECT_EQ(first(), "Pen");
  double price = 0;
  // The raw accessor must see the count of two as well; number 2 was valid before the projection.
  EXPECT_EQ(CodeOf([&] { FCursor.GetFieldData(2, &price, FBuffer); }), 10005);

  // Reopened: the full field list again, in new definition lists.
  FCursor.CloseTable();
  // FBuffer still holds the bytes read before closing, and the layout is the same. Price is number
  // 3, which is out of range unless the projection is gone.
  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  EXPECT_TRUE(FCursor.GetFieldData(Price, &price, FBuffer));
  EXPECT_EQ(price, 2.5);
  // WMemo is NULL in this record, so the result is false and the null destination does no harm.
  EXPECT_FALSE(FCursor.GetFieldData(WMemo, nullptr, FBuffer));
}

TEST_F(CursorTest, NullFieldsKeepTheirStorageType) {
  FCursor.InternalInitRecord(FBuffer, false);
  // Listed in stored field order, because the loop below uses the field number as the index.
  const std::vector<TADLBaseFieldType> storageTypes = {bftSignedInt32, bftVarchar, bftClob,
                                                       bftDouble,      bftLogical, bftWideClob};
  TADLVariant value;
  // Starts out as a non-null integer, so a read that left the variant alone would fail the IsNull
  // check.
  value.SetAsInteger(1);
  for (int32_t fieldNo = Id; fieldNo <= WMemo; ++fieldNo) {
    SCOPED_TRACE(fieldNo);
    FCursor.GetFieldValue(value, fieldNo, true, true);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.DataType(), storageTypes[static_cast<std::size_t>(fieldNo)]);
  }
  // The type of a NULL must follow the projection as well: visible 0 is Flag, visible 1 is Memo.
  Project({u"Flag", u"Memo"}, {u"", u""});
  FCursor.GetFieldValue(value, 0, false, true);
  EXPECT_EQ(value.DataType(), bftLogical);
  FCursor.GetFieldValue(value, 1, false, true);
  EXPECT_EQ(value.DataType(), bftClob);
}

TEST_F(CursorTest, SetFieldValueCastsCutsAndRefusesBLOBs) {
  FCursor.InternalInitRecord(FBuffer, false);
  TADLVariant wide;
  // Id is a 32-bit field, so the value has to be cast on its way into the buffer.
  wide.SetAsInt64(12);
  FCursor.SetFieldValue(wide, Id, true, nullptr);
  EXPECT_EQ(wide.DataType(), bftSignedInt64);  // the caller's value is left as it was
  TADLVariant value;
  FCursor.GetFieldValue(value, Id, true, true);
  EXPECT_EQ(value.AsInteger(), 12);

  TADLVariant text;
  text.SetAsString("a text far too long");
  FCursor.SetFieldValue(text, Name, true, nullptr);
  // Name has 11 bytes: ten characters and the terminator. The length is given to std::string so
  // that the terminator is compared too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(FBuffer + 5), 11), std::string("a text far\0", 11));

  // A variant with a type but no value is NULL, and setting it marks the field NULL instead of
  // storing a zero.
  FCursor.SetFieldValue(TADLVariant(bftSignedInt32), Id, true, nullptr);
  EXPECT_TRUE(FCursor.RecordView(FBuffer).IsFieldNull(Id));

  TADLVariant blob;
  blob.SetAsString("x");
  EXPECT_EQ(test::RaisedBy([&] { FCursor.SetFieldValue(blob, Memo, true, nullptr); }).Message(),
            u"Setting blob field value is not allowed in this method, FieldNo = 2, TableName = T - Native error: 11589");
  // Memo is number 2 in both numberings here, so only the code shows which branch refused it.
  EXPECT_EQ(CodeOf([&] { FCursor.SetFieldValue(blob, Memo, false, nullptr); }), 11591);
  // The refusal comes before the null bit is touched, so the field remains NULL.
  EXPECT_TRUE(FCursor.RecordView(FBuffer).IsFieldNull(Memo));
}

TEST_F(CursorTest, BLOBValuesEndInATerminatorAndEmptyOnesAreNull) {
  // The wide memo is given as UTF-16 bytes, low byte first, so four bytes are the two characters
  // "ab".
  AddRecord(1, "a", 1, "abc", std::string("a\0b\0", 4));
  AddRecord(2, "b", 2);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  TADLVariant value;
  FCursor.GetBLOBValue(value, Memo);
  ASSERT_EQ(value.DataSize(), 3);
  // DataSize leaves the terminator out, so one byte more than its 3 is compared here. For the wide
  // memo below it is two bytes more, 6 against 4.
  EXPECT_EQ(std::string(static_cast<const char*>(value.PData()), 4), std::string("abc\0", 4));
  EXPECT_EQ(value.AsString(), "abc");
  FCursor.GetFieldValue(value, WMemo, true, true);
  EXPECT_EQ(value.DataType(), bftWideClob);
  ASSERT_EQ(value.DataSize(), 4);
  EXPECT_EQ(std::string(static_cast<const char*>(value.PData()), 6), std::string("a\0b\0\0\0", 6));
  EXPECT_EQ(value.AsWideString(), u"ab");

  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  // The variant still holds the wide memo of the first record, so this also shows that the old
  // value is replaced by a NULL of the type of Memo.
  FCursor.GetBLOBValue(value, Memo);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.DataType(), bftClob);
  EXPECT_TRUE(FCursor.BLOBStreams()->empty());  // the read streams are gone
}

// GetBLOBValue takes a stored number, while GetFieldValue with false takes a visible one. Two
// projections are needed, because in the first one both numberings happen to agree for Memo.
TEST_F(CursorTest, BLOBValueReadsTheStoredFieldUnderAProjection) {
  AddRecord(1, "a", 1, "memo", std::string("w\0", 2));
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  Project({u"WMemo", u"Price", u"Memo"}, {u"", u"", u""});
  TADLVariant value;
  FCursor.GetBLOBValue(value, Memo);  // stored field 2, visible field 2 is Memo by chance...
  EXPECT_EQ(value.AsString(), "memo");
  Project({u"Price", u"Memo", u"WMemo"}, {u"", u"", u""});
  FCursor.GetBLOBValue(value, Memo);  // ...and here visible field 2 is WMemo
  EXPECT_EQ(value.AsString(), "memo");
  FCursor.GetFieldValue(value, 2, false, true);
  EXPECT_EQ(value.AsWideString(), u"w");
}

TEST_F(CursorTest, BLOBStreamsOfAField) {
  AddRecord(1, "a", 1, "abc");
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  TADLStream* reader1 = FCursor.InternalCreateBlobStream(false, Memo, bomRead);
  TADLStream* reader2 = FCursor.InternalCreateBlobStream(false, Memo, bomRead);
  EXPECT_NE(reader1, reader2);  // readers never conflict
  // A writer may be opened next to the two readers; only a second stream that can write is
  // refused, and bomReadWrite counts as one.
  TADLStream* writer = FCursor.InternalCreateBlobStream(false, Memo, bomWrite);
  EXPECT_EQ(test::RaisedBy([&] { FCursor.InternalCreateBlobStream(false, Memo, bomReadWrite); }).Message(),
            u"BLOB field already opened. FieldNo = 2, FieldName = Memo - Native error: 10115");
  FCursor.CheckInvariants();

  // Reading the value leaves the other streams of the field open.
  TADLVariant value;
  // The value is read through a stream of its own, which is closed afterwards; two readers and the
  // writer remain.
  FCursor.GetBLOBValue(value, Memo);
  EXPECT_EQ(FCursor.BLOBStreams()->size(), 3u);

  writer->WriteBuffer("new", 3);
  writer->SetModified(true);
  FCursor.ClearBLOBStreams(true);  // drops the writer unwritten
  // With true only the modified writer goes and the readers stay. The old writer pointer must not
  // be used after this, so it is assigned anew below.
  EXPECT_EQ(FCursor.BLOBStreams()->size(), 2u);
  EXPECT_TRUE(FCursor.FPendingBlobs.empty());

  writer = FCursor.InternalCreateBlobStream(false, Memo, bomWrite);
  writer->WriteBuffer("new", 3);
  writer->SetModified(true);
  // Unlike the clearing above, this stores the modified data, which the fake cursor collects in
  // FPendingBlobs under the field number.
  FCursor.InternalCloseBLOB(Memo);  // writes the writer back and closes all three
  EXPECT_TRUE(FCursor.BLOBStreams()->empty());
  EXPECT_EQ(FCursor.FPendingBlobs[Memo], "new");

  EXPECT_EQ(CodeOf([&] { FCursor.InternalCreateBlobStream(false, 6, bomRead); }), 10110);
  EXPECT_EQ(CodeOf([&] { FCursor.InternalCloseBLOB(6); }), 10118);
  FCursor.CloseTable();
  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  FCursor.ClearBLOBStreams(false);
  // This cursor has field definitions but was never opened. The field number is therefore valid,
  // and the calls fail for want of an open table, with codes different from those for a bad
  // number.
  TFakeCursor closed(&FSession);
  closed.SetTableName(u"T");
  closed.InternalInitFieldDefs();
  EXPECT_EQ(CodeOf([&] { closed.InternalCreateBlobStream(false, Memo, bomRead); }), 10113);
  EXPECT_EQ(CodeOf([&] { closed.InternalCloseBLOB(Memo); }), 10119);
  closed.ClearBLOBStreams(false);  // nothing to do without a list
}

TEST_F(CursorTest, BookmarkAndCalculatedFields) {
  TCountingDataset dataset;
  dataset.Cursor = &FCursor;
  FCursor.Dataset = &dataset;
  // The byte values all differ, so the check below can tell a swapped byte or a swapped page and
  // item: the page is stored as 04 03 02 01 and the item as 06 05.
  FCursor.CurrentRecordID = {0x01020304, 0x0506};
  FCursor.GetCalcFieldsAndBookMarkData(true);
  // The view covers all 49 bytes, bookmark included, and reads FBuffer in place, so it also shows
  // what the later fetch writes there.
  const TADLConstRecordView record({FBuffer, static_cast<std::size_t>(FCursor.RecordSize())}, *FCursor.FieldDefs());
  EXPECT_EQ(record.BookmarkRecordID(), (TADLRecordID{0x01020304, 0x0506}));
  EXPECT_EQ(std::vector<uint8_t>(FBuffer + 42, FBuffer + 49),
            (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x06, 0x05, BookmarkFlagInserted}));
  ASSERT_EQ(dataset.CalcFieldBuffers.size(), 1u);
  EXPECT_EQ(dataset.CalcFieldBuffers[0], FBuffer);

  AddRecord(1, "a", 1);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  // Fetching writes the bookmark itself: the flag changes from inserted to stored, and calculated
  // fields are asked for once more.
  EXPECT_EQ(record.BookmarkFlag(), BookmarkFlagStored);
  EXPECT_EQ(dataset.CalcFieldBuffers.size(), 2u);

  FCursor.UpdateIndexDefinitions();
  EXPECT_EQ(dataset.UpdateIndexDefinitionsCount, 1);
}

TEST_F(CursorTest, RefreshSetsTheFiltersAgainAndKeepsAReadableRecord) {
  TCountingDataset dataset;
  dataset.Cursor = &FCursor;
  FCursor.Dataset = &dataset;
  AddRecord(1, "a", 1);
  AddRecord(2, "b", 2);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  ASSERT_EQ(FCursor.GetRecordBuffer(grmNext), grrOK);
  FCursor.FilterRecord = [](uint8_t*, TADLCursorDataset*) { return true; };
  EXPECT_TRUE(FCursor.IsFilterApplied());
  EXPECT_TRUE(FCursor.IsViewRestricted());

  // Takes the filters off, has the dataset set them again and then reads the current record anew.
  // The cursor stays on the second record, which has page number 2.
  FCursor.InternalRefresh();
  EXPECT_EQ(FCursor.DeactivateFiltersCount, 1);
  EXPECT_EQ(dataset.ActivateFiltersCount, 1);
  EXPECT_TRUE(FCursor.IsFilterApplied());
  EXPECT_EQ(FCursor.CurrentRecordID.PageNo, 2);

  FSession.Table(u"T").Records.clear();  // the records are gone
  // The current record cannot be read any more, so the cursor falls back to the position before
  // the first record.
  FCursor.InternalRefresh();
  EXPECT_TRUE(FCursor.FirstPosition);
  EXPECT_FALSE(FCursor.LastPosition);

  FCursor.Dataset = nullptr;  // nobody could set them again: the filters stay
  FCursor.InternalRefresh();
  // Still 2 from the two refreshes with a dataset; the third one skipped this step.
  EXPECT_EQ(FCursor.DeactivateFiltersCount, 2);
  EXPECT_TRUE(FCursor.IsFilterApplied());
}

// Counts the live objects of a kind the layers above hand to a cursor.
template <typename TBase>
class TCounted : public TBase {
public:
  // Keeps a reference to the counter, so the counter has to live longer than the object.
  explicit TCounted(int32_t& alive) : FAlive(alive) { ++FAlive; }
  // The cursor deletes these objects through their base type. The override makes the compiler
  // insist on a virtual destructor there, without which the count would not go down.
  ~TCounted() override { --FAlive; }

private:
  int32_t& FAlive;
};

TEST_F(CursorTest, FiltersAndTheRecordBitmapGoWithTheTable) {
  int32_t bitmaps = 0;
  int32_t expressions = 0;
  // SetUp opened the table before a bitmap maker was set, and the maker is asked at opening, so
  // the table is closed and opened again.
  FCursor.CloseTable();
  FCursor.MakeRecordBitmap = [&] { return std::make_unique<TCounted<TADLRecordBitmapBase>>(bitmaps); };
  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  EXPECT_NE(FCursor.RecordBitmap(), nullptr);
  EXPECT_FALSE(FCursor.IsFilterApplied());
  auto filter = std::make_unique<TCounted<TADLExpressionBase>>(expressions);
  // Ownership passes to the cursor in the next statement; the plain pointer is kept only to
  // compare addresses.
  const TADLExpressionBase* installed = filter.get();
  FCursor.SetSQLFilter(std::move(filter));
  EXPECT_EQ(FCursor.SQLFilterExpression(), installed);
  EXPECT_TRUE(FCursor.IsFilterApplied());
  EXPECT_EQ(bitmaps, 1);
  EXPECT_EQ(expressions, 1);

  FCursor.CloseTable();
  FCursor.CheckInvariants();
  EXPECT_EQ(bitmaps, 0);
  EXPECT_EQ(expressions, 0);
  EXPECT_FALSE(FCursor.IsFilterApplied());
  EXPECT_FALSE(FCursor.IsOpen());
  EXPECT_EQ(FCursor.FieldDefs(), nullptr);
  EXPECT_EQ(FCursor.BLOBStreams(), nullptr);

  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  EXPECT_EQ(bitmaps, 1);  // a new one with each open
  // Closing here leaves no counted object alive when the two counters go out of scope at the end
  // of the test.
  FCursor.CloseTable();
  EXPECT_EQ(bitmaps, 0);
}

TEST_F(CursorTest, AProjectionBeingSetOutlivesClosingAndReopening) {
  Project({u"Price", u"Name"}, {u"", u"Title"});
  // While this flag is set, closing keeps the visible definitions, although the stored ones they
  // refer to are released and built again on opening.
  FCursor.Flags().SettingProjection = true;
  FCursor.CloseTable();
  ASSERT_NE(FCursor.VisibleFieldDefs(), nullptr);
  FCursor.CheckInvariants();
  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  FCursor.CheckInvariants();
  ASSERT_EQ(FCursor.VisibleFieldDefs()->Count(), 2);
  EXPECT_EQ(FCursor.VisibleFieldDefs()->GetDef(1)->Name(), u"Title");
  // The visible field has the alias Title but still refers to stored field 1, Name.
  EXPECT_EQ(FCursor.VisibleFieldDefs()->GetDef(1)->FieldNoReference(), Name);

  FCursor.Flags().SettingProjection = false;
  // Without the flag the projection goes with the table, and the next open shows all six fields,
  // each referring to its own number.
  FCursor.CloseTable();
  EXPECT_EQ(FCursor.VisibleFieldDefs(), nullptr);
  FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  ASSERT_EQ(FCursor.VisibleFieldDefs()->Count(), 6);
  EXPECT_EQ(FCursor.VisibleFieldDefs()->GetDef(WMemo)->FieldNoReference(), WMemo);
}

#ifdef ADL_ASSERTIONS
TEST_F(CursorTest, InvariantsCatchAFieldMapPointingNowhere) {
  // The stored fields are numbered 0 to 5, so 6 is the first reference that points nowhere.
  FCursor.EditVisibleFieldDefs()->GetDef(Price)->SetFieldNoReference(6);
  EXPECT_DEATH(FCursor.CheckInvariants(), "FieldNoReference");
  // The death check runs in a child process, so the reference is still wrong in this one. It has
  // to be restored, or the invariant check in TearDown would end the program.
  FCursor.EditVisibleFieldDefs()->GetDef(Price)->SetFieldNoReference(Price);
}
#endif

TEST_F(CursorTest, PositionsIndexNamesAndFieldNames) {
  // The name is found whatever its case. An unknown name, as set further down, is kept as the
  // index name but gives the id -1.
  FCursor.SetIndexName(u"byname");
  EXPECT_EQ(FCursor.IndexID(), 17);
  EXPECT_TRUE(FCursor.IsIndexApplied());
  FCursor.SetIndexName(u"Nothing");
  EXPECT_EQ(FCursor.IndexName(), u"Nothing");
  EXPECT_EQ(FCursor.IndexID(), -1);

  FCursor.CurrentRecordID = {9, 1};
  FCursor.InternalLast();
  // The saved position holds the first and last flags together with the record id. All three are
  // changed below, so each has to come back from it.
  const TADLSavedPosition saved = FCursor.SavePosition();
  FCursor.InternalFirst();
  FCursor.CurrentRecordID = {};
  FCursor.RestorePosition(saved);
  EXPECT_TRUE(FCursor.LastPosition);
  EXPECT_FALSE(FCursor.FirstPosition);
  EXPECT_EQ(FCursor.CurrentRecordID, (TADLRecordID{9, 1}));

  FCursor.RenameField(u"name", u"Title");
  EXPECT_EQ(FCursor.FieldDefs()->GetDef(Name)->Name(), u"Title");
  // The old name is gone after the rename, so a second attempt does not find it.
  EXPECT_EQ(CodeOf([&] { FCursor.RenameField(u"Name", u"X"); }), 30345);
  // The new name is compared without regard to case, so ID clashes with Id; the message repeats it
  // as it was given.
  EXPECT_EQ(test::RaisedBy([&] { FCursor.RenameField(u"Title", u"ID"); }).Message(),
            u"Cannot rename field 'Title'. Field 'ID' already exists - Native error: 30346");

  FCursor.CloseTable();
  // The figure comes from the field definitions, which exist only while the table is open.
  EXPECT_EQ(CodeOf([&] { FCursor.GetDiskRecordSize(); }), 11625);
}

}  // namespace
