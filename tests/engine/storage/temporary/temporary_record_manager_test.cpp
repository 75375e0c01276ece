// The temporary record manager: records in buffers of 1000 then in the
// spill file once the memory budget refuses a buffer, navigation in
// insertion order, the stream form in number order with spilled records,
// and damaged streams refused with the read codes.
#include "engine/storage/temporary/temporary_record_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

constexpr int32_t RecordSize = 24;

// The budget for one test: room for `buffers` more buffers of 1000 records.
class TScopedRecordBudget {
public:
  explicit TScopedRecordBudget(int32_t buffers) : FSaved(TemporaryRecordMemoryLimit()) {
    SetTemporaryRecordMemoryLimit(TemporaryRecordMemoryInUse() + int64_t{buffers} * 1000 * RecordSize);
  }
  ~TScopedRecordBudget() { SetTemporaryRecordMemoryLimit(FSaved); }
  void Allow(int32_t buffers) {
    SetTemporaryRecordMemoryLimit(TemporaryRecordMemoryInUse() + int64_t{buffers} * 1000 * RecordSize);
  }

private:
  int64_t FSaved;
};

std::vector<uint8_t> RecordBytes(int64_t n) {
  std::vector<uint8_t> bytes(RecordSize);
  for (int32_t i = 0; i < RecordSize; ++i) bytes[i] = static_cast<uint8_t>(n * 31 + i);
  return bytes;
}

void AddRecords(TADLTemporaryRecordManager& records, int64_t from, int64_t to) {
  for (int64_t n = from; n < to; ++n) {
    std::vector<uint8_t> bytes = RecordBytes(n);
    TADLRecordID id;
    ASSERT_TRUE(records.AddRecord(bytes.data(), id, -1));
    ASSERT_EQ(TADLTemporaryRecordManager::RecordNoOf(id), n);
  }
  records.CheckInvariants();
}

void ExpectRecords(TADLTemporaryRecordManager& records, int64_t count) {
  std::vector<uint8_t> buffer(RecordSize);
  for (int64_t n = 0; n < count; ++n) {
    ASSERT_TRUE(records.ReadRecord(buffer.data(), n)) << n;
    ASSERT_EQ(buffer, RecordBytes(n)) << n;
  }
  EXPECT_FALSE(records.ReadRecord(buffer.data(), count));
}

std::vector<uint8_t> Saved(TADLTemporaryRecordManager& records) {
  TADLMemoryStream stream;
  records.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), stream.Size());
  return bytes;
}

void Load(TADLTemporaryRecordManager& records, const std::vector<uint8_t>& bytes) {
  TADLMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  records.LoadFromStream(stream);
}

TEST(TemporaryRecordManagerTest, RecordIdsHoldTheNumberIn48Bits) {
  const TADLRecordID id = TADLTemporaryRecordManager::RecordIDOf(0x1234'8765'4321LL);
  EXPECT_EQ(static_cast<uint32_t>(id.PageNo), 0x8765'4321u);
  EXPECT_EQ(id.PageItemNo, 0x1234);
  EXPECT_EQ(TADLTemporaryRecordManager::RecordNoOf(id), 0x1234'8765'4321LL);
  EXPECT_EQ(TADLTemporaryRecordManager::RecordNoOf({-1, 0}), 0xFFFF'FFFFLL);
}

TEST(TemporaryRecordManagerTest, SmallBuffersDoubleTheMemoryWithTheResultKeepingItsRecords) {
  TScopedRecordBudget budget(10);
  const int64_t inUse = TemporaryRecordMemoryInUse();
  TADLTemporaryRecordManager records(RecordSize, 10, 1000);
  for (const auto& [count, room] : {std::pair<int64_t, int64_t>{3, 8}, {9, 16}, {200, 256}, {600, 1000}}) {
    AddRecords(records, records.CachedRecordCount(), count);
    records.CheckInvariants();
    EXPECT_EQ(records.AllocatedRecordCount(), room) << count;
    EXPECT_EQ(TemporaryRecordMemoryInUse() - inUse, room * RecordSize) << count;
    ExpectRecords(records, count);
  }
}

TEST(TemporaryRecordManagerTest, Record1000StartsTheSecondBuffer) {
  TScopedRecordBudget budget(10);
  TADLTemporaryRecordManager records(RecordSize, 10, 1000);
  AddRecords(records, 0, 1000);
  EXPECT_EQ(records.AllocatedRecordCount(), 1000);
  AddRecords(records, 1000, 1001);
  EXPECT_EQ(records.AllocatedRecordCount(), 2000);
  EXPECT_EQ(records.CachedRecordCount(), 1001);
  EXPECT_EQ(records.TempPageFile(), nullptr);
  ExpectRecords(records, 1001);
}

TEST(TemporaryRecordManagerTest, BudgetForcesTheSpillAndLaterRecordsStayThere) {
  TScopedRecordBudget budget(2);
  const int64_t inUseBefore = TemporaryRecordMemoryInUse();
  std::u16string spillName;
  {
    TADLTemporaryRecordManager records(RecordSize, 10, 1000);
    AddRecords(records, 0, 2002);
    EXPECT_EQ(records.CachedRecordCount(), 2000);
    EXPECT_EQ(records.TempPageRecordCount(), 2);
    ASSERT_NE(records.TempPageFile(), nullptr);
    // Record 2000 at offset 0 of the spill file, 2001 right after it.
    TADLSpillFile& spill = *records.TempPageFile();
    std::vector<uint8_t> bytes(RecordSize);
    for (int64_t n : {2000, 2001}) {
      spill.ReadAt((n - 2000) * RecordSize, bytes.data(), RecordSize);
      EXPECT_EQ(bytes, RecordBytes(n));
    }
    // Memory is there again, yet the records keep going to the spill file.
    budget.Allow(10);
    AddRecords(records, 2002, 2100);
    EXPECT_EQ(records.CachedRecordCount(), 2000);
    EXPECT_EQ(records.TempPageRecordCount(), 100);
    ExpectRecords(records, 2100);
    spillName = spill.FileName();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(rtl::WideToUtf8(spillName))));
    records.Empty(0);
    records.CheckInvariants();
    EXPECT_EQ(records.GetRecordCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(rtl::WideToUtf8(spillName))));
    AddRecords(records, 0, 10);
    EXPECT_EQ(records.CachedRecordCount(), 10);
  }
  EXPECT_EQ(TemporaryRecordMemoryInUse(), inUseBefore);
}

TEST(TemporaryRecordManagerTest, NavigationInInsertionOrder) {
  TScopedRecordBudget budget(1);
  TADLTemporaryRecordManager records(RecordSize, 10, 1000);
  std::vector<uint8_t> buffer(RecordSize);
  auto step = [&](TADLGetRecordMode mode, int64_t from, bool first, bool last) {
    TADLNavigationInfo info;
    info.GetRecordMode = mode;
    info.RecordID = TADLTemporaryRecordManager::RecordIDOf(from);
    info.RecordBuffer = buffer.data();
    info.FirstPosition = first;
    info.LastPosition = last;
    records.GetRecordBuffer(info);
    return std::pair(info.GetRecordResult, TADLTemporaryRecordManager::RecordNoOf(info.RecordID));
  };
  EXPECT_EQ(step(grmNext, 0, true, false).first, grrEOF);
  AddRecords(records, 0, 1500);  // 500 of them spilled
  struct TCase {
    TADLGetRecordMode Mode;
    int64_t From;
    bool First, Last;
    TADLGetRecordResult Result;
    int64_t Reached;
  };
  const TCase cases[] = {
      {grmNext, 77, true, false, grrOK, 0},       {grmPrior, 77, true, false, grrBOF, 0},
      {grmCurrent, 77, true, false, grrError, 0}, {grmPrior, 0, false, true, grrOK, 1499},
      {grmNext, 0, false, true, grrEOF, 1499},    {grmCurrent, 0, false, true, grrError, 1499},
      {grmNext, 999, false, false, grrOK, 1000},  {grmPrior, 1000, false, false, grrOK, 999},
      {grmNext, 1498, false, false, grrOK, 1499}, {grmNext, 1499, false, false, grrEOF, 1499},
      {grmPrior, 0, false, false, grrBOF, 0},     {grmCurrent, 1200, false, false, grrOK, 1200},
      {grmCurrent, 1500, false, false, grrError, 1500},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " from " << c.From);
    auto [result, reached] = step(c.Mode, c.From, c.First, c.Last);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(reached, c.Reached);
    if (result == grrOK) {
      EXPECT_EQ(buffer, RecordBytes(reached));
    }
  }
  TADLRecordID past = TADLTemporaryRecordManager::RecordIDOf(1500);
  EXPECT_FALSE(records.IsRecordExists(past, 0));
  EXPECT_EQ(records.GetApproximateRecNo(TADLTemporaryRecordManager::RecordIDOf(1499), 0), 1500);
  EXPECT_EQ(records.GetApproximateRecNo(past, 0), -1);
}

TEST(TemporaryRecordManagerTest, StreamHoldsTheRecordsInNumberOrderAndLoadsBack) {
  TScopedRecordBudget budget(2);
  TADLTemporaryRecordManager records(RecordSize, 10, 1000);
  AddRecords(records, 0, 2500);
  ASSERT_EQ(records.TempPageRecordCount(), 500);
  const std::vector<uint8_t> bytes = Saved(records);
  ASSERT_EQ(bytes.size(), 24u + 2500u * RecordSize);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 0), RecordSize);
  EXPECT_EQ(rtl::ReadLE<int64_t>(bytes, 4), 2500);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 12), 10);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 16), 10 * RecordSize);
  EXPECT_EQ(rtl::ReadLE<int32_t>(bytes, 20), 1000);
  for (int64_t n : {0, 999, 1000, 1999, 2000, 2499})
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24 + n * RecordSize, bytes.begin() + 24 + (n + 1) * RecordSize),
              RecordBytes(n))
        << n;

  // Loaded with room for all of it, and with room for one buffer only.
  for (int32_t room : {5, 1}) {
    SCOPED_TRACE(room);
    budget.Allow(room);
    TADLTemporaryRecordManager loaded(RecordSize, 10, 1000);
    Load(loaded, bytes);
    loaded.CheckInvariants();
    EXPECT_EQ(loaded.GetRecordCount(), 2500);
    EXPECT_EQ(loaded.CachedRecordCount(), room == 5 ? 2500 : 1000);
    ExpectRecords(loaded, 2500);
    EXPECT_EQ(Saved(loaded), bytes);
  }
}

// Records of 300 bytes, mostly zero in several shapes: record n is shape
// n mod 7 with n's low byte stamped where the shape has data.
constexpr int32_t PackedRecordSize = 300;

std::vector<uint8_t> PackableRecord(int64_t n) {
  std::vector<uint8_t> bytes(PackedRecordSize, 0);
  const auto stamp = static_cast<uint8_t>(n | 1);
  auto fill = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) bytes[i] = static_cast<uint8_t>(stamp + i);
  };
  switch (n % 7) {
    case 0:  // all zero
      break;
    case 1:  // data at both ends, a zero run of more than 127 between
      fill(0, 10);
      fill(290, 300);
      break;
    case 2:  // short zero runs inside the data stay literal
      fill(20, 60);
      bytes[30] = bytes[31] = bytes[32] = 0;
      break;
    case 3:  // ends in data after a long run
      fill(299, 300);
      break;
    case 4:  // no zeros at all: kept as it is
      fill(0, 300);
      for (uint8_t& byte : bytes) byte |= 1;
      break;
    case 5:  // zeros every other byte: packing would not be shorter
      for (int32_t i = 0; i < 300; i += 2) bytes[i] = stamp;
      break;
    default:  // one byte
      bytes[150] = stamp;
  }
  return bytes;
}

// Adds records 0 .. count - 1 as PackableRecord makes them.
void AddPackableRecords(TADLTemporaryRecordManager& records, int64_t count) {
  for (int64_t n = 0; n < count; ++n) {
    std::vector<uint8_t> bytes = PackableRecord(n);
    TADLRecordID id;
    ASSERT_TRUE(records.AddRecord(bytes.data(), id, -1));
  }
}

TEST(TemporaryRecordManagerTest, PackedRecordsReadBackAndShareBuffers) {
  TScopedRecordBudget budget(1000);
  TADLTemporaryRecordManager records(PackedRecordSize, 10, 100);
  constexpr int64_t Count = 700;
  ASSERT_NO_FATAL_FAILURE(AddPackableRecords(records, Count));
  records.CheckInvariants();
  // Two in seven are kept whole: 200 of them, two buffers' worth, with
  // the packed ones in the room left.
  EXPECT_EQ(records.CachedRecordCount(), Count);
  EXPECT_LE(records.AllocatedRecordCount(), 300);
  std::vector<uint8_t> buffer(PackedRecordSize);
  for (int64_t n = Count - 1; n >= 0; --n) {
    buffer.assign(PackedRecordSize, 0xEE);
    ASSERT_TRUE(records.ReadRecord(buffer.data(), n));
    ASSERT_EQ(buffer, PackableRecord(n)) << n;
  }
  // The stream holds them unpacked; loading packs them again.
  const std::vector<uint8_t> bytes = Saved(records);
  ASSERT_EQ(bytes.size(), 24u + Count * PackedRecordSize);
  for (int64_t n : {0, 1, 4, 5, 699})
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24 + n * PackedRecordSize,
                                   bytes.begin() + 24 + (n + 1) * PackedRecordSize),
              PackableRecord(n))
        << n;
  TADLTemporaryRecordManager loaded(PackedRecordSize, 10, 100);
  Load(loaded, bytes);
  loaded.CheckInvariants();
  EXPECT_EQ(loaded.AllocatedRecordCount(), records.AllocatedRecordCount());
  EXPECT_EQ(Saved(loaded), bytes);
}

// Renumbering moves no bytes: packed and whole records across buffers read
// back under their new numbers, and the stream and navigation follow them;
// once a record has spilled the numbers stay as they are.
TEST(TemporaryRecordManagerTest, RenumberingGivesRecordsTheirNewNumbers) {
  TScopedRecordBudget budget(1000);
  TADLTemporaryRecordManager records(PackedRecordSize, 10, 100);
  constexpr int64_t Count = 250;
  ASSERT_NO_FATAL_FAILURE(AddPackableRecords(records, Count));
  // Odd numbers first, then the even ones backwards.
  std::vector<uint32_t> order;
  for (uint32_t n = 1; n < Count; n += 2) order.push_back(n);
  for (uint32_t n = Count - 1; n + 1 > 0; --n)
    if (n % 2 == 0) order.push_back(n);
  ASSERT_TRUE(records.RenumberRecords(order));
  records.CheckInvariants();
  std::vector<uint8_t> buffer(PackedRecordSize);
  for (int64_t n = 0; n < Count; ++n) {
    ASSERT_TRUE(records.ReadRecord(buffer.data(), n));
    ASSERT_EQ(buffer, PackableRecord(order[static_cast<std::size_t>(n)])) << n;
  }
  TADLNavigationInfo info;
  info.GetRecordMode = grmNext;
  info.RecordID = TADLTemporaryRecordManager::RecordIDOf(0);
  info.RecordBuffer = buffer.data();
  records.GetRecordBuffer(info);
  ASSERT_EQ(info.GetRecordResult, grrOK);
  EXPECT_EQ(buffer, PackableRecord(order[1]));
  const std::vector<uint8_t> bytes = Saved(records);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 24 + PackedRecordSize), PackableRecord(order[0]));

  TScopedRecordBudget none(0);
  TADLTemporaryRecordManager spilled(RecordSize, 10, 1000);
  AddRecords(spilled, 0, 3);
  ASSERT_EQ(spilled.TempPageRecordCount(), 3);
  EXPECT_FALSE(spilled.RenumberRecords(std::vector<uint32_t>{2, 1, 0}));
  ExpectRecords(spilled, 3);
}

// Zero runs of every length at every place against the eight-byte steps
// the packing takes, inside wide text (a zero byte in every character) and
// inside data without zeros, at the start, inside and at the end.
TEST(TemporaryRecordManagerTest, ZeroRunsOfEveryLengthAndPlaceReadBack) {
  constexpr int32_t Size = 48;
  std::vector<std::vector<uint8_t>> shapes;
  for (const bool wideText : {false, true})
    for (int32_t length = 1; length <= 12; ++length)
      for (int32_t offset = 0; offset + length <= Size; ++offset) {
        std::vector<uint8_t> bytes(Size);
        for (int32_t i = 0; i < Size; ++i)
          bytes[i] = wideText && i % 2 == 1 ? 0 : static_cast<uint8_t>('a' + (i + length) % 26);
        std::fill(bytes.begin() + offset, bytes.begin() + offset + length, uint8_t{0});
        shapes.push_back(std::move(bytes));
      }
  TScopedRecordBudget budget(1000);
  TADLTemporaryRecordManager records(Size, 10, 100);
  for (const std::vector<uint8_t>& bytes : shapes) {
    std::vector<uint8_t> record = bytes;
    TADLRecordID id;
    ASSERT_TRUE(records.AddRecord(record.data(), id, -1));
  }
  records.CheckInvariants();
  std::vector<uint8_t> buffer(Size);
  for (std::size_t n = 0; n < shapes.size(); ++n) {
    buffer.assign(Size, 0xEE);
    ASSERT_TRUE(records.ReadRecord(buffer.data(), static_cast<int64_t>(n)));
    ASSERT_EQ(buffer, shapes[n]) << n;
  }
}

TEST(TemporaryRecordManagerTest, DamagedStreamsAreRefusedWithTheReadCodes) {
  TScopedRecordBudget budget(5);
  TADLTemporaryRecordManager records(RecordSize, 10, 1000);
  AddRecords(records, 0, 3);
  const std::vector<uint8_t> good = Saved(records);
  struct TCase {
    const char* What;
    std::size_t Offset;  // where a field is replaced, or the length kept
    int64_t Value;
    int Width;  // 0: cut the stream at Offset
    int32_t Code;
  };
  const TCase cases[] = {
      {"another record size", 0, RecordSize + 1, 4, 11217},
      {"a negative record count", 4, -1, 8, 11218},
      {"more records than bytes", 4, 4, 8, 11218},
      {"a huge record count", 4, INT64_MAX / 2, 8, 11218},
      {"no allocation step", 20, 0, 4, 11224},
      {"another allocation step", 20, 7, 4, 11224},
      {"a cut head", 10, 0, 0, 11218},
      {"cut records", 24 + 2 * RecordSize + 5, 0, 0, 11218},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<uint8_t> bytes = good;
    if (c.Width == 0)
      bytes.resize(c.Offset);
    else if (c.Width == 4)
      rtl::WriteLE<int32_t>(bytes, c.Offset, static_cast<int32_t>(c.Value));
    else
      rtl::WriteLE<int64_t>(bytes, c.Offset, c.Value);
    TADLTemporaryRecordManager loaded(RecordSize, 10, 1000);
    EXPECT_EQ(CodeOf([&] { Load(loaded, bytes); }), c.Code);
    loaded.CheckInvariants();
  }
  EXPECT_EQ(CodeOf([] { TADLTemporaryRecordManager(0, 10, 1000); }), 10124);
}

}  // namespace
}  // namespace adl
