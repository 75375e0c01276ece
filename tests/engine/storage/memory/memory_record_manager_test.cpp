// The memory record manager: slot reuse, record numbers with holes, the
// approximate record number, navigation over deleted and never-used slots,
// emptying, BLOB blocks released by updates, and its stream form refused
// when its counts do not agree and never sizing the record array.
#include "engine/storage/memory/memory_record_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/system/memory_manager.h"
#include "rtl/base/little_endian.h"
#include "support/memory_test_table.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

class MemoryRecordManagerTest : public test::MemoryTableTest {
protected:
  void SetUp() override {
    MemoryTableTest::SetUp();
    Table = &CreateTable(false);
    Records = Table->MemoryRecordManager();
    Buffer.assign(static_cast<std::size_t>(Records->RecordBufferSize()), 0);
  }
  int32_t Add(uint8_t marker = 0) {
    Buffer[0] = marker;
    TADLRecordID id;
    EXPECT_TRUE(Records->AddRecord(Buffer.data(), id, 1));
    Records->CheckInvariants();
    return id.PageNo;
  }
  void Delete(int32_t slot) {
    EXPECT_TRUE(Records->DeleteRecord({slot, 0}, 1));
    Records->CheckInvariants();
  }
  // The slots navigation visits forward, or backward from the last.
  std::vector<int32_t> Walk(bool forward) {
    std::vector<int32_t> slots;
    TADLNavigationInfo info;
    info.RecordBuffer = Buffer.data();
    info.GetRecordMode = forward ? grmNext : grmPrior;
    info.FirstPosition = forward;
    info.LastPosition = !forward;
    for (Records->GetRecordBuffer(info); info.GetRecordResult == grrOK; Records->GetRecordBuffer(info))
      slots.push_back(info.RecordID.PageNo);
    EXPECT_EQ(info.GetRecordResult, forward ? grrEOF : grrBOF);
    return slots;
  }

  TADLMemoryTableData* Table = nullptr;
  TADLMemoryRecordManager* Records = nullptr;
  std::vector<uint8_t> Buffer;
};

TEST_F(MemoryRecordManagerTest, SlotsAreReusedOnlyBehindTheLastRecord) {
  struct Step {
    int32_t DeleteSlot;  // -1: none
    int32_t AddedSlot;
  };
  for (int32_t expected : {0, 1, 2}) EXPECT_EQ(Add(), expected);
  // Deleting the last slot and adding reuses it; a hole stays a hole.
  for (Step step : {Step{2, 2}, Step{1, 3}, Step{-1, 4}}) {
    if (step.DeleteSlot >= 0) Delete(step.DeleteSlot);
    EXPECT_EQ(Add(), step.AddedSlot);
  }
  EXPECT_EQ(Walk(true), (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_EQ(Walk(false), (std::vector<int32_t>{4, 3, 2, 0}));
  // Grown past the first four slots by the realloc step; unused slots hold
  // no record.
  EXPECT_GT(Records->AllocatedRecordCount(), 5);
  for (int32_t slot : {1, 5, Records->AllocatedRecordCount() - 1}) {
    TADLRecordID id{slot, 0};
    EXPECT_FALSE(Records->IsRecordExists(id, 1)) << slot;
  }
}

TEST_F(MemoryRecordManagerTest, RecordNumbersCountLiveSlots) {
  for (int i = 0; i < 4; ++i) Add();
  EXPECT_EQ(Records->GetRecNoByRecordID(2), 3);
  EXPECT_EQ(Records->GetRecordIDByRecNo(3), 3);
  Delete(2);
  // Slots 0, 1, 3.
  struct Case {
    int64_t K;
    int64_t Slot;
  };
  for (Case c : {Case{0, 0}, {1, 1}, {2, 3}, {3, -1}, {-1, -1}})
    EXPECT_EQ(Records->GetRecordIDByRecNo(c.K), c.Slot) << c.K;
  for (Case c : {Case{0, 1}, {1, 2}, {2, 2}, {3, 3}}) EXPECT_EQ(Records->GetRecNoByRecordID(c.K), c.Slot) << c.K;
  EXPECT_EQ(Records->GetRecNoByRecordID(Records->AllocatedRecordCount()), -1);
}

TEST_F(MemoryRecordManagerTest, ApproximateRecordNumbersRunFromFirstToLast) {
  for (int i = 0; i < 4; ++i) Add();
  Delete(1);
  // Slots 0, 2, 3: the last of three records is number 3.
  struct Case {
    int32_t Slot;
    int64_t RecNo;
  };
  for (Case c : {Case{0, 1}, {2, 2}, {3, 3}, {4, -1}}) EXPECT_EQ(Records->GetApproximateRecNo({c.Slot, 0}, 1), c.RecNo);
  Delete(0);
  Delete(2);
  EXPECT_EQ(Records->GetApproximateRecNo({3, 0}, 1), 1);
}

TEST_F(MemoryRecordManagerTest, DeletingTheLastRecordsMovesTheEndsAndEmpties) {
  for (int i = 0; i < 3; ++i) Add();
  Delete(2);
  EXPECT_EQ(Records->LastRecordID(), 1);
  Delete(0);
  EXPECT_EQ(Records->FirstRecordID(), 1);
  EXPECT_FALSE(Records->DeleteRecord({0, 0}, 1));
  Delete(1);
  EXPECT_EQ(Records->AllocatedRecordCount(), 0);
  EXPECT_EQ(Add(), 0);
  EXPECT_FALSE(Records->NoRecordsDeleted());
}

TEST_F(MemoryRecordManagerTest, UpdatesRefuseSlotsWithoutRecords) {
  Add(1);
  Add(2);
  Add(3);
  Delete(1);
  Buffer[0] = 9;
  EXPECT_FALSE(Records->UpdateRecord(Buffer.data(), {1, 0}, 1));
  EXPECT_TRUE(Records->UpdateRecord(Buffer.data(), {0, 0}, 1));
  EXPECT_EQ(Records->SlotBuffer(0)[0], 9);
}

TEST_F(MemoryRecordManagerTest, TheStreamFormIsRefusedWhenItsCountsDisagree) {
  for (int i = 0; i < 5; ++i) Add();
  Delete(1);
  TADLMemoryStream stream;
  Records->SaveToStream(stream);
  // 4 + 1 + 4 + 4 + ceil(allocated / 8).
  EXPECT_EQ(stream.Size(), 13 + (Records->AllocatedRecordCount() + 7) / 8);
  stream.SetPosition(0);
  TADLMemoryRecordManager loaded(Table, Records->RecordBufferSize(), 4);
  loaded.LoadFromStream(stream);
  loaded.CheckLoadedLayout(4);
  EXPECT_EQ(CodeOf([&] { loaded.CheckLoadedLayout(5); }), 10453);

  struct Damage {
    int64_t Offset;
    uint8_t Byte;
  };
  // Last slot beyond the count, first after last, a bitmap cut short.
  for (Damage damage : {Damage{9, 0x7F}, Damage{5, 0x05}}) {
    TADLMemoryStream copy;
    stream.SetPosition(0);
    copy.CopyFrom(stream, stream.Size());
    copy.SetPosition(damage.Offset);
    copy.WriteBuffer(&damage.Byte, 1);
    copy.SetPosition(0);
    EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(copy); }), 10453) << damage.Offset;
  }
  TADLMemoryStream cut;
  stream.SetPosition(0);
  cut.CopyFrom(stream, 13);
  cut.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(cut); }), 10453);
}

// A stored form of 80,000 slots, of which only slot 3 holds the one record,
// in 10,000 bitmap bytes: loading it makes room for four records, not for
// 80,000; it saves back to the same bytes, and adding behind the last slot
// grows the room.
TEST_F(MemoryRecordManagerTest, AStoredSlotCountNeverSizesTheRecordArray) {
  constexpr int32_t Allocated = 80000;
  std::vector<uint8_t> form(13 + Allocated / 8, 0xFF);
  rtl::PutLE<int32_t>(form.data(), Allocated);
  form[4] = 0;  // records were deleted
  rtl::PutLE<int32_t>(form.data() + 5, 3);
  rtl::PutLE<int32_t>(form.data() + 9, 3);
  form[13] = 0xF7;  // slot 3 live
  TADLMemoryStream stream;
  stream.WriteBuffer(form.data(), static_cast<int64_t>(form.size()));
  stream.SetPosition(0);

  TADLMemoryRecordManager loaded(Table, Records->RecordBufferSize(), 4);
  const int64_t before = EngineMemoryManager->TotalMemAllocated();
  loaded.LoadFromStream(stream);
  loaded.CheckLoadedLayout(1);
  int32_t position = -1;
  Buffer[0] = 5;
  loaded.AddLoadedRecord(Buffer.data(), position);
  loaded.CheckInvariants();
  EXPECT_EQ(position, 3);
  EXPECT_EQ(loaded.SlotBuffer(3)[0], 5);
  EXPECT_LE(EngineMemoryManager->TotalMemAllocated() - before,
            static_cast<int64_t>(Allocated / 8 + 4 * Records->RecordBufferSize()));

  TADLMemoryStream saved;
  loaded.SaveToStream(saved);
  EXPECT_EQ(std::vector<uint8_t>(saved.Buffer(), saved.Buffer() + saved.Size()), form);

  TADLRecordID id;
  Buffer[0] = 6;
  ASSERT_TRUE(loaded.AddRecord(Buffer.data(), id, 1));
  loaded.CheckInvariants();
  EXPECT_EQ(id.PageNo, 4);
  EXPECT_EQ(loaded.AllocatedRecordCount(), Allocated);
  EXPECT_EQ(loaded.SlotBuffer(4)[0], 6);
  EXPECT_EQ(loaded.SlotBuffer(3)[0], 5);
}

}  // namespace
}  // namespace adl
