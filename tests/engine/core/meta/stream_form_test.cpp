// The stored forms of the metadata definitions: golden bytes for a small
// table's metadata and a view, round trips, and damaged streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/meta/sequence_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/text/wide_string_list.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace {

using namespace adl;
using adl::test::CodeOf;

// Expected bytes, written field by field.
class TBytes {
public:
  TBytes& U8(uint8_t v) {
    FBytes.push_back(v);
    return *this;
  }
  // The value is taken as 64 bits, so counts, ids and negative numbers share one path through Int;
  // only the low four bytes are kept.
  TBytes& I32(int64_t v) { return Int(v, 4); }
  TBytes& I64(int64_t v) { return Int(v, 8); }
  // The length prefix counts bytes, not characters, and no terminator follows: u"Id" gives 4 0 0
  // 0, then 'I' 0 'd' 0.
  TBytes& Str(std::u16string_view s) {
    I32(static_cast<int64_t>(s.size() * 2));
    for (char16_t c : s) U8(static_cast<uint8_t>(c)).U8(static_cast<uint8_t>(c >> 8));
    return *this;
  }
  TBytes& Head(std::u16string_view name, int32_t objectID) { return Str(name).I32(objectID); }
  TBytes& Add(const TBytes& other) {
    FBytes.insert(FBytes.end(), other.FBytes.begin(), other.FBytes.end());
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
  // Writes the low bytes first, whatever the byte order of the host. The cast to unsigned comes
  // before the shift so that negative values have a defined bit pattern: -1 with size 4 gives four
  // 0xFF bytes.
  TBytes& Int(int64_t v, int size) {
    for (int i = 0; i < size; ++i) FBytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> FBytes;
};

// Works for a whole list as well as for a single definition, since both offer SaveToStream. The
// tests also save a loaded object again and compare the bytes, which covers members that have no
// check of their own.
template <typename T>
std::vector<uint8_t> Saved(const T& object) {
  TADLMemoryStream stream;
  object.SaveToStream(stream);
  return test::Content(stream);
}

// Writing leaves the position at the end, so the stream is rewound; without that a load would find
// no bytes left.
std::unique_ptr<TADLMemoryStream> StreamOf(const std::vector<uint8_t>& bytes) {
  auto stream = std::make_unique<TADLMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// Id: autoinc integer; Name: varchar(10) with ZLIB compression and the
// default 'x'; Memo: a CLOB.
void FillFields(TADLFieldDefs& fields, double engineVersion) {
  fields.SetEngineVersion(engineVersion);
  TADLFieldDef* id = fields.AddCreated();
  id->SetName(u"Id");
  id->SetObjectID(1);
  id->SetFieldDefDataType(aftAutoIncInteger, 0);
  id->SetSequenceDefObjectId(3);
  id->SetAutoincMaxValue(2147483647);
  TADLFieldDef* name = fields.AddCreated();
  name->SetName(u"Name");
  name->SetObjectID(2);
  name->SetFieldDefDataType(aftString, 10);
  name->SetBLOBCompressionAlgorithm(acaZLIB);
  name->SetBLOBCompressionMode(6);
  // The default gets its type before its text; that type is the first byte of the stored default
  // in FieldBytes.
  name->DefaultValue().Clear(bftVarchar);
  name->DefaultValue().SetAsString("x");
  TADLFieldDef* memo = fields.AddCreated();
  memo->SetName(u"Memo");
  memo->SetObjectID(3);
  memo->SetFieldDefDataType(aftMemo, 0);
}

// Builds what FillFields must produce when saved: the field count, then for each field its name,
// object id, storage type, declared type and size, followed by parts that depend on the type. The
// flag covers just the Name field, because the settings of the CLOB are present in either form.
TBytes FieldBytes(bool varcharCompression) {
  TBytes bytes;
  bytes.I32(3);
  bytes.Head(u"Id", 1).U8(bftSignedInt32).U8(aftAutoIncInteger).I32(0);
  // Only the sequence id 3 and the limit 2147483647 are set by FillFields; the other values are
  // those of a new definition. No default value follows, so the next byte already belongs to the
  // Name field.
  bytes.I32(3).I64(1).I64(0).I64(0).I64(2147483647).U8(0);  // sequence and autoinc settings
  bytes.Head(u"Name", 2).U8(bftVarchar).U8(aftString).I32(10);
  if (varcharCompression) bytes.U8(acaZLIB).U8(6).I32(102400);
  // The type comes first, then the null flag, then the size. The size counts the closing zero, so
  // "x" takes 2 bytes.
  bytes.U8(bftVarchar).U8(0).I32(2).U8('x').U8(0);  // the default value
  bytes.Head(u"Memo", 3).U8(bftClob).U8(aftMemo).I32(0);
  bytes.U8(acaNone).U8(0).I32(102400);  // a BLOB always has the compression settings
  // A NULL value ends after its flag byte: neither a size nor data follows it.
  bytes.U8(bftUnknown).U8(255);         // a NULL default
  return bytes;
}

TEST(MetadataStream, FieldsGoldenBytesByEngineVersion) {
  // The format changes above 2.0 and no later than 2.099: from there a varchar carries its
  // compression settings. The two low versions pin both sides of that step.
  for (auto [version, compression] : {std::pair{2.0, false}, {2.099, true}, {16.0, true}}) {
    TADLFieldDefs fields;
    FillFields(fields, version);
    EXPECT_EQ(Saved(fields), FieldBytes(compression).Bytes()) << version;
  }
}

TEST(MetadataStream, FieldsRoundTrip) {
  TADLFieldDefs fields;
  FillFields(fields, 16.0);
  const std::vector<uint8_t> bytes = Saved(fields);
  TADLFieldDefs loaded;
  // The version is not part of the stream, yet it decides whether the varchar has compression
  // bytes. It must therefore be set before the load and match the version used for saving.
  loaded.SetEngineVersion(16.0);
  auto stream = StreamOf(bytes);
  loaded.LoadFromStream(*stream);
  EXPECT_EQ(loaded.LoadedItemCount(), 3);
  EXPECT_EQ(Saved(loaded), bytes);
  EXPECT_EQ(loaded.GetDef(0)->AutoincMaxValue(), 2147483647);
  EXPECT_TRUE(loaded.GetDef(0)->DefaultValue().IsNull());  // an autoinc column has no default
  EXPECT_EQ(loaded.GetDef(0)->DefaultValue().DataType(), bftSignedInt32);
  EXPECT_EQ(loaded.GetDef(1)->DefaultValue().AsString(), "x");
  // Ten characters and a terminator make 11 bytes.
  EXPECT_EQ(loaded.GetDef(1)->MemoryDataSize(), 11);  // sizes recomputed
  EXPECT_EQ(loaded.GetDef(2)->DiskDataSize(), 6);
  // The stream holds no hash, so this one was derived from the loaded name. The name is spelled
  // "Name", and a match with the hash of "NAME" shows that case does not matter.
  EXPECT_EQ(loaded.GetDef(1)->NameCRC(), GetNameHashW(u"NAME", false));
}

TEST(MetadataStream, IndexesSkipTemporaryOnes) {
  TADLIndexDefs indexes;
  TADLIndexDef* primary = indexes.AddCreated();
  primary->SetName(u"PK_Id");
  primary->SetObjectID(4);
  primary->SetPrimary(true);
  primary->SetUnique(true);
  primary->SetRootPageNo(7);
  primary->SetColumnCount(2);
  primary->GetIndexColumn(0).SetFieldName(u"Id");
  primary->GetIndexColumn(1).SetFieldName(u"Name");
  primary->GetIndexColumn(1).SetDescending(true);
  primary->GetIndexColumn(1).SetCaseInsensitive(true);
  // Comes after the permanent index and must leave no trace: the expected count is 1 although the
  // list holds two definitions.
  TADLIndexDef* temporary = indexes.AddCreated();
  temporary->SetName(u"TMP");
  temporary->SetTemporary(true);

  TBytes expected;
  // After the name and id come the index type, the two flags, the column count 2 and the root page
  // 7. A set flag is written as 255, not 1.
  expected.I32(1).Head(u"PK_Id", 4).U8(itBTree).U8(255).U8(255).I32(2).I32(7);
  // Each column is its name and two flag bytes. The first column has neither flag set, the second
  // has both.
  expected.Str(u"Id").U8(0).U8(0).Str(u"Name").U8(255).U8(255);
  EXPECT_EQ(Saved(indexes), expected.Bytes());

  TADLIndexDefs loaded;
  auto stream = StreamOf(expected.Bytes());
  loaded.LoadFromStream(*stream);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(Saved(loaded), expected.Bytes());
  // The stored column is "Name", so finding it as "name" shows that the lookup ignores case. The
  // result is the zero-based position.
  EXPECT_EQ(loaded.GetDef(0)->FindField(u"name"), 1);
}

TEST(MetadataStream, LoadingMakesAnIndexPermanent) {
  TADLIndexDef index;
  index.SetTemporary(true);
  // Here the index is saved on its own, not through a list, so the skipping of temporary indexes
  // does not apply and there is a stream to load.
  auto stream = StreamOf(Saved(index));
  TADLIndexDef loaded;
  // Set beforehand so that the false result below can come only from the load and not from the
  // initial state of a new object.
  loaded.SetTemporary(true);
  loaded.LoadFromStream(*stream);
  EXPECT_FALSE(loaded.Temporary());
}

// One constraint of every kind.
void FillConstraints(TADLConstraintDefs& constraints) {
  TADLConstraintDefPrimary* primary = constraints.AddPK();
  primary->SetName(u"PK");
  primary->SetObjectID(5);
  primary->SetIndexName(u"PK_Id");
  primary->SetIndexObjectID(4);
  // The column is given as name and object id, but the stream holds the id first.
  primary->Columns.push_back({u"Id", 1});
  TADLConstraintDefForeignKey* key = constraints.AddFK();
  key->SetName(u"FK");
  key->SetObjectID(6);
  key->SetReferencedTableName(u"Cust");
  key->SetReferencedTableObjectID(20);
  key->SetReferencedFKName(u"FKA");
  key->SetReferencedFKObjectID(21);
  key->SetDeleteAction(cfkaCascade);
  key->SetUpdateAction(cfkaNoAction);
  key->SetMatchType(cfkmtFull);
  key->Columns.push_back({u"Name", 2});
  // Gets neither an index nor columns, to show how the unset parts are stored: index id -1, an
  // empty name and a column count of 0.
  TADLConstraintDefUnique* unique = constraints.AddUnique();
  unique->SetName(u"UQ");
  unique->SetObjectID(7);
  TADLConstraintDefNotNull* notNull = constraints.AddNotNull();
  notNull->SetName(u"NN");
  notNull->SetObjectID(8);
  notNull->SetNames(u"Id");
  notNull->SetColumnObjectID(1);
  TADLConstraintDefCheck* check = constraints.AddCheck();
  check->SetName(u"CK");
  check->SetObjectID(9);
  check->SetNames(u"Id");
  check->SetColumnObjectID(1);
  // Only the lower bound is set. MaxValue stays NULL and so covers the short form of a value in
  // the same constraint.
  check->MinValue().SetAsInteger(1);
  // The delete, update and match settings are left alone, so the expected bytes show their default
  // values.
  TADLConstraintDefForeignKeyAction* action = constraints.AddFKAction();
  action->SetName(u"FKA2");
  action->SetObjectID(10);
  action->SetReferencedTableName(u"Orders");
  action->SetReferencedTableObjectID(30);
  action->SetReferencedFKName(u"FK2");
  action->SetReferencedFKObjectID(31);
}

// Each constraint begins with a type byte, ahead of its name and id, because the loader must know
// the kind before it can create the object. The order is that of the Add calls in FillConstraints.
TBytes ConstraintBytes() {
  TBytes bytes;
  bytes.I32(6);
  bytes.U8(ctPK).Head(u"PK", 5).I32(4).Str(u"PK_Id").I32(1).I32(1).Str(u"Id");
  bytes.U8(ctFK).Head(u"FK", 6).Str(u"Cust").I32(20).Str(u"FKA").I32(21);
  // After the two actions and the match type come the column count 1, the column id 2 and the
  // column name.
  bytes.U8(cfkaCascade).U8(cfkaNoAction).U8(cfkmtFull).I32(1).I32(2).Str(u"Name");
  bytes.U8(ctUnique).Head(u"UQ", 7).I32(-1).Str(u"").I32(0);
  bytes.U8(ctNotNull).Head(u"NN", 8).I32(1).Str(u"Id");
  bytes.U8(ctCheck).Head(u"CK", 9).I32(1).Str(u"Id");
  bytes.U8(bftSignedInt32).U8(0).I32(4).I32(1);  // MinValue
  bytes.U8(bftUnknown).U8(255);                  // MaxValue, NULL
  bytes.U8(ctFKAction).Head(u"FKA2", 10).Str(u"Orders").I32(30).Str(u"FK2").I32(31);
  bytes.U8(cfkaDefault).U8(cfkaDefault).U8(cfkmtDefault).I32(0);
  return bytes;
}

TEST(MetadataStream, ConstraintsOfEveryKind) {
  TADLConstraintDefs constraints;
  FillConstraints(constraints);
  const TBytes expected = ConstraintBytes();
  EXPECT_EQ(Saved(constraints), expected.Bytes());

  TADLConstraintDefs loaded;
  auto stream = StreamOf(expected.Bytes());
  loaded.LoadFromStream(*stream);
  EXPECT_EQ(Saved(loaded), expected.Bytes());
  EXPECT_TRUE(loaded.ForeignKeysExists());
  EXPECT_TRUE(loaded.ForeignKeysActionsExists());
  // The position follows the order in FillConstraints, where the check constraint is fifth. The
  // static_cast checks nothing, so a change of that order must also change the indexes and casts
  // here.
  EXPECT_EQ(static_cast<TADLConstraintDefCheck*>(loaded.GetDef(4))->MinValue().AsInteger(), 1);
  // The referenced table's hash comes with its loaded name, whatever the case.
  EXPECT_EQ(static_cast<TADLConstraintDefForeignKey*>(loaded.GetDef(1))->ReferencedTableNameCRC(),
            GetNameHashW(u"CUST", true));
  EXPECT_EQ(static_cast<TADLConstraintDefForeignKeyAction*>(loaded.GetDef(5))->ReferencedTableNameCRC(),
            GetNameHashW(u"orders", true));
}

TEST(MetadataStream, ViewGoldenBytes) {
  TADLWideStringList children, columns;
  children.Add(u"T");
  columns.Add(u"Id");
  TADLViewDefs views;
  views.Add(std::make_unique<TADLViewDef>(u"V1", u"select Id from T", children, &columns, true, u"c"));
  TBytes expected;
  // No object id was assigned to the view, so -1 is stored. The query text, the comment argument
  // u"c" and the flag follow.
  expected.I32(1).Head(u"V1", -1).Str(u"select Id from T").Str(u"c").U8(255);
  // The leading size includes its own four bytes: 4 for the size, 4 for the count, 4 for the
  // string length and 2 for the text make 14. With the two characters of "Id" the column list
  // comes to 16.
  expected.I32(14).I32(1).I32(2).U8('T').U8(0);             // children
  expected.I32(16).I32(1).I32(4).U8('I').U8(0).U8('d').U8(0);  // columns
  EXPECT_EQ(Saved(views), expected.Bytes());

  TADLViewDefs loaded;
  auto stream = StreamOf(expected.Bytes());
  loaded.LoadFromStream(*stream);
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_TRUE(loaded.GetDef(0)->FindChild(GetNameHashW(u"t", true)));  // hashes rebuilt
  EXPECT_EQ(loaded.GetDef(0)->CreationDate(), 0);                       // not stored
  EXPECT_EQ(Saved(loaded), expected.Bytes());
}

TEST(MetadataStream, SequenceGoldenBytes) {
  TADLSequenceDef sequence;
  sequence.SetName(u"SEQ");
  sequence.SetObjectID(3);
  sequence.SetLastValue(41);
  TBytes expected;
  // Just the name, the id and the last value 41 were set; the rest are the defaults of a new
  // sequence. The upper limit 4294967295 is the largest unsigned 32-bit number and needs the
  // 64-bit field.
  expected.Head(u"SEQ", 3).U8(bftUnsignedInt32).I64(0).I64(4294967295).I64(41).I64(1).U8(255);
  EXPECT_EQ(Saved(sequence), expected.Bytes());
  TADLSequenceDef loaded;
  auto stream = StreamOf(expected.Bytes());
  loaded.LoadFromStream(*stream);
  // The next value continues from the stored 41, so the last value was restored and not started
  // afresh.
  EXPECT_EQ(loaded.GetNextVal(), 42);
  EXPECT_TRUE(loaded.Cycled());
}

TEST(MetadataStream, AnyNonZeroFlagByteReadsTrue) {
  TBytes bytes;
  // Saving writes 255 for true, but loading accepts other values. The bytes 1 and 0x80 share no
  // bit, so a test of a single bit or a comparison with 255 would fail for at least one of them.
  bytes.Head(u"I", 1).U8(itBTree).U8(1).U8(0x80).I32(0).I32(-1);
  auto stream = StreamOf(bytes.Bytes());
  TADLIndexDef index;
  index.LoadFromStream(*stream);
  EXPECT_TRUE(index.Unique());
  EXPECT_TRUE(index.Primary());
}

TEST(MetadataStream, CountsAreCheckedAgainstTheBytesLeft) {
  TBytes hugeColumns;
  // A billion columns are announced while only the four bytes of the root page follow. The load
  // must refuse the count before it makes room for the columns, which is why ColumnCount is still
  // 0 afterwards.
  hugeColumns.Head(u"I", 1).U8(itBTree).U8(0).U8(0).I32(1000000000).I32(-1);
  auto stream = StreamOf(hugeColumns.Bytes());
  TADLIndexDef index;
  EXPECT_EQ(CodeOf([&] { index.LoadFromStream(*stream); }), 10352);
  EXPECT_EQ(index.ColumnCount(), 0);

  TBytes negativeColumns;
  // A negative count gets through a plain "more than the bytes left" comparison, so it has a case
  // of its own.
  negativeColumns.U8(ctUnique).Head(u"U", 1).I32(1).Str(u"").I32(-1);
  TBytes constraints;
  constraints.I32(1).Add(negativeColumns);
  stream = StreamOf(constraints.Bytes());
  TADLConstraintDefs constraintDefs;
  EXPECT_EQ(CodeOf([&] { constraintDefs.LoadFromStream(*stream); }), 30309);

  TBytes hugeList;
  hugeList.I32(0x7FFFFFFF);
  stream = StreamOf(hugeList.Bytes());
  TADLFieldDefs fields;
  EXPECT_EQ(CodeOf([&] { fields.LoadFromStream(*stream); }), 10159);
}

// A column's types and size come from outside: pairs the type catalogue
// does not map and sizes no record buffer can hold are refused at load.
TEST(MetadataStream, ColumnTypesAndSizesAreChecked) {
  // Code 10188 stands for a refused pair of types and 10189 for a refused size. 0x40000000 wide
  // characters would need 0x80000000 bytes, one more than a signed 32-bit size can hold.
  const struct {
    uint8_t Base;
    uint8_t Advanced;
    int32_t Size;
    int32_t Code;
  } cases[] = {
      {bftChar, aftWideString, 4, 10188},         // a narrow storage under a wide declared type
      {bftUnknown, aftUnknown, 0, 10188},         //
      {bftBFile, aftBlob, 0, 10188},              //
      {bftVarchar, aftString, -1, 10189},         // negative
      {bftWideVarchar, aftWideString, 0x40000000, 10189},  // a buffer past 32 bits
      {bftChar, aftChar, 0x7FFFFFFF, 10189},      //
      {bftBytes, aftBytes, -100, 10189},          //
  };
  for (const auto& c : cases) {
    TBytes bytes;
    bytes.I32(1).Head(u"F", 1).U8(c.Base).U8(c.Advanced).I32(c.Size).U8(c.Base).U8(255);
    auto stream = StreamOf(bytes.Bytes());
    TADLFieldDefs fields;
    // The type is converted to int for the message because a uint8_t would be printed as a
    // character.
    EXPECT_EQ(CodeOf([&] { fields.LoadFromStream(*stream); }), c.Code) << int(c.Base) << " " << c.Size;
  }
  // Each column fits, the record does not.
  TBytes two;
  two.I32(2);
  // Each size is below 2^31, but together they make 0xFFFFFE00, which no signed 32-bit record size
  // can hold. The sum has to be checked as well as the single columns.
  for (int32_t id : {1, 2}) two.Head(u"F", id).U8(bftBytes).U8(aftBytes).I32(0x7FFFFF00).U8(bftBytes).U8(255);
  auto stream = StreamOf(two.Bytes());
  TADLFieldDefs fields;
  EXPECT_EQ(CodeOf([&] { fields.LoadFromStream(*stream); }), 10189);
  // The largest sizes that fit still load.
  TBytes largest;
  // 0x3FFFFFF0 wide characters take 0x7FFFFFE0 bytes, and the two-byte terminator brings that to
  // 0x7FFFFFE2, still within a signed 32-bit size. The compression bytes are there because the
  // load runs with version 16.0.
  largest.I32(1).Head(u"F", 1).U8(bftWideVarchar).U8(aftWideString).I32(0x3FFFFFF0).U8(acaNone).U8(0).I32(0);
  largest.U8(bftWideVarchar).U8(255);
  stream = StreamOf(largest.Bytes());
  TADLFieldDefs loaded;
  loaded.SetEngineVersion(16.0);
  loaded.LoadFromStream(*stream);
  EXPECT_EQ(loaded.GetDef(0)->MemoryDataSize(), 0x7FFFFFE2);
}

TEST(MetadataStream, DamagedStreamsRaiseTheReadCode) {
  TBytes unknownType;
  unknownType.I32(1).U8(9).Head(u"X", 1);
  auto stream = StreamOf(unknownType.Bytes());
  TADLConstraintDefs constraints;
  EXPECT_EQ(test::RaisedBy([&] { constraints.LoadFromStream(*stream); }).Message(),
            u"Unknown Constraint Type: '9' - Native error: 30316");

  // The field list cut inside the second field's size: nothing read before
  // is rolled back.
  std::vector<uint8_t> cut = FieldBytes(true).Bytes();
  // The bytes of the Id field: 12 for name and id, 6 for types and size, 4 for the sequence id, 32
  // for four 64-bit values and 1 for the flag, 55 in all.
  const std::size_t firstField = 12 + 6 + 4 + 32 + 1;
  // Keeps the count (4), the first field (55), the second name (12), its id (4), its two types (2)
  // and half of its four-byte size (2), 79 bytes together.
  cut.resize(4 + firstField + 12 + 4 + 2 + 2);
  stream = StreamOf(cut);
  TADLFieldDefs fields;
  EXPECT_EQ(CodeOf([&] { fields.LoadFromStream(*stream); }), 10189);
  // The second definition joined the list before its reading failed, so the list holds two
  // entries, the last one incomplete.
  ASSERT_EQ(fields.Count(), 2);
  EXPECT_EQ(fields.GetDef(0)->SequenceDefObjectId(), 3);

  // Even with an empty name a sequence takes 42 bytes: 4 + 4 + 1 + 32 + 1. A limit of 10 therefore
  // stops the save partway.
  test::TCappedStream full(10);
  TADLSequenceDef sequence;
  EXPECT_EQ(CodeOf([&] { sequence.SaveToStream(full); }), 10207);
}

}  // namespace
