// BLOB values in record buffers: written from a field's compressed stream
// into a block the buffer owns (named by a handle), read back, cleared, and
// released when an edit is cancelled.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/record/blob_handles.h"
#include "engine/table/manager/field_manager.h"
#include "record_table_fixture.h"
#include "support/raised_error.h"
#include "support/test_streams.h"

namespace adl::test {
namespace {

class BLOBValuesTest : public RecordTableTest {
protected:
  BLOBValuesTest() {
    FRegistered = BLOBHandles().Count();
    SetValues(FCursor.CurrentRecordBuffer(), 1, 1);
  }
  ~BLOBValuesTest() override {
    FTable->ClearBLOBFieldsInRecordBuffer(FCursor.CurrentRecordBuffer());
    EXPECT_EQ(BLOBHandles().Count(), FRegistered);
  }

  TADLFieldDef& BLOBField() { return *FTable->FieldManager()->FieldDefs().GetDef(FieldP); }
  std::span<uint8_t> Slot() { return FCursor.Record().FieldBytes(BLOBField()); }
  bool IsNull() { return FCursor.Record().IsFieldNull(FieldP); }

  // Writes bytes as the field's new value, as a posted stream does.
  void WriteValue(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<TADLCompressedBLOBStream> stream = FTable->InternalCreateBlobStream(FCursor, false, FieldP, bomWrite);
    stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->SetModified(true);
    FTable->WriteBLOBFieldToRecordBuffer(FCursor, FieldP, *stream);
  }
  std::vector<uint8_t> ReadValue() {
    std::unique_ptr<TADLCompressedBLOBStream> stream = FTable->InternalCreateBlobStream(FCursor, false, FieldP, bomRead);
    return Content(*stream);
  }

  int64_t FRegistered = 0;
};

TEST_F(BLOBValuesTest, ValuesReadBackRawAndCompressed) {
  for (const TADLCompressionAlgorithm algorithm : {acaNone, acaZLIB}) {
    BLOBField().SetBLOBCompressionAlgorithm(algorithm);
    BLOBField().SetBLOBBlockSize(1000);
    const std::vector<uint8_t> bytes = TextBytes(4500);
    WriteValue(bytes);
    EXPECT_FALSE(IsNull());
    EXPECT_TRUE(FTable->IsBLOBModified(FCursor.CurrentRecordBuffer(), BLOBField()));
    EXPECT_EQ(ReadValue(), bytes) << int(algorithm);
    // A new value replaces the block the buffer owned.
    WriteValue({1, 2, 3});
    EXPECT_EQ(ReadValue(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(BLOBHandles().Count(), FRegistered + 1);
    BLOBHandles().CheckInvariants();
  }
  // Opened for writing, or on a NULL field, a stream starts empty.
  std::unique_ptr<TADLCompressedBLOBStream> stream = FTable->InternalCreateBlobStream(FCursor, false, FieldP, bomWrite);
  EXPECT_EQ(stream->Size(), 0);
  // An unmodified stream changes nothing.
  FTable->WriteBLOBFieldToRecordBuffer(FCursor, FieldP, *stream);
  EXPECT_EQ(ReadValue(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BLOBValuesTest, AnEmptyStreamGivesNull) {
  WriteValue({9, 9});
  WriteValue({});
  EXPECT_TRUE(IsNull());
  EXPECT_EQ(BLOBHandles().Count(), FRegistered);
  EXPECT_EQ(ReadValue().size(), 0u);
}

// Cancelling an edit frees the blocks written during it: a value that the
// buffer holds without owning it (a stored one) stays.
TEST_F(BLOBValuesTest, CancelFreesOnlyTheBlocksWrittenDuringTheEdit) {
  WriteValue({4, 5, 6});
  FTable->SetBLOBValuesModified(false, FCursor);
  const uint32_t stored = ReadBLOBHandle(Slot());
  FTable->CancelRecord(FCursor, false);
  EXPECT_FALSE(IsNull());
  EXPECT_EQ(ReadBLOBHandle(Slot()), stored);
  EXPECT_EQ(ReadValue(), (std::vector<uint8_t>{4, 5, 6}));

  // The edit writes a new value: the stored block stays the store's.
  FTable->SetBLOBValuesModified(true, FCursor);
  WriteValue({7});
  ASSERT_NE(BLOBHandles().Find(stored), nullptr);
  EXPECT_EQ(BLOBHandles().Count(), FRegistered + 1);
  FTable->CancelRecord(FCursor, false);
  EXPECT_TRUE(IsNull());
  EXPECT_EQ(BLOBHandles().Count(), FRegistered);
}

// A short read of the stream's bytes raises and leaks no block.
TEST_F(BLOBValuesTest, ShortStreamRaises10117) {
  class TShortStream : public rtl::TMemoryStream {
  public:
    int64_t Read(void* buffer, int64_t count) override { return rtl::TMemoryStream::Read(buffer, count / 2); }
  };
  WriteValue({1, 2, 3, 4});
  const uint32_t before = ReadBLOBHandle(Slot());
  TShortStream host;
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = 100;
  TADLCompressedBLOBStream stream(host, descriptor, true, false);
  const std::vector<uint8_t> bytes(40, 7);
  stream.WriteBuffer(bytes.data(), 40);
  stream.SetModified(true);
  const EADLException raised = RaisedBy([&] { FTable->WriteBLOBFieldToRecordBuffer(FCursor, FieldP, stream); });
  EXPECT_EQ(raised.NativeError(), 10117);
  EXPECT_NE(raised.Message().find(u"Position = 0, Stream size = 40, Block size = 40, Bytes Read = 20"),
            std::u16string::npos);
  // The owned old value went first, as the new one would have replaced it.
  EXPECT_EQ(BLOBHandles().Find(before), nullptr);
  EXPECT_EQ(BLOBHandles().Count(), FRegistered);
}

TEST_F(BLOBValuesTest, MissingBlocksAndZeroBlockSizeAreRefused) {
  FCursor.Record().SetFieldNull(FieldP, false);
  WriteBLOBHandle(Slot(), NoBLOBHandle);
  EXPECT_EQ(CodeOf([&] { FTable->InternalCreateBlobStream(FCursor, false, FieldP, bomRead); }), 10112);
  EXPECT_EQ(CodeOf([&] { FTable->ClearBLOBFieldInRecordBuffer(FCursor.CurrentRecordBuffer(), FieldP); }), 10118);
  FCursor.Record().SetFieldNull(FieldP, true);
  BLOBField().SetBLOBBlockSize(0);
  EXPECT_EQ(CodeOf([&] { FTable->InternalCreateBlobStream(FCursor, false, FieldP, bomWrite); }), 10420);
}

}  // namespace
}  // namespace adl::test
