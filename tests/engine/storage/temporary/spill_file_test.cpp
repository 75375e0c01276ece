// The spill file: bytes appended across write blocks and encrypted units
// read back in any order and copied out whole, plain and encrypted; a
// stored encrypted file shows none of the plain bytes; the file goes with
// the object.
#include "engine/storage/temporary/spill_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/system/constants.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

using Bytes = std::vector<uint8_t>;

// An odd size, so that records straddle units and blocks.
constexpr int64_t SpillRecordSize = 1000;
constexpr int64_t SpillRecordCount = 600;  // two full write blocks and a part

Bytes SpillRecordBytes(int64_t n) {
  Bytes bytes(SpillRecordSize);
  for (int64_t i = 0; i < SpillRecordSize; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(n * 7 + i * 13);
  return bytes;
}

Bytes AllRecords() {
  Bytes all;
  for (int64_t n = 0; n < SpillRecordCount; ++n) {
    const Bytes record = SpillRecordBytes(n);
    all.insert(all.end(), record.begin(), record.end());
  }
  return all;
}

Bytes FileBytes(const TADLSpillFile& spill) {
  std::ifstream in(rtl::WideToUtf8(spill.FileName()), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Encryption in use while it lives, with the engine's own cipher.
class TEncryptionInUse {
public:
  explicit TEncryptionInUse(bool on) : FSaved(EncryptionInUse) { EncryptionInUse = on; }
  ~TEncryptionInUse() { EncryptionInUse = FSaved; }

private:
  bool FSaved;
};

class SpillFileTest : public testing::TestWithParam<bool> {};

TEST_P(SpillFileTest, RecordsReadBackInAnyOrderAndCopyOutWhole) {
  TEncryptionInUse encryption(GetParam());
  TADLSpillFile spill;
  EXPECT_EQ(spill.Encrypted(), GetParam());
  for (int64_t n = 0; n < SpillRecordCount; ++n) spill.Append(SpillRecordBytes(n).data(), SpillRecordSize);
  ASSERT_EQ(spill.Size(), SpillRecordCount * SpillRecordSize);
  // Only whole blocks are in the file; the rest waits in memory.
  const Bytes stored = FileBytes(spill);
  EXPECT_EQ(static_cast<int64_t>(stored.size()), SpillRecordCount * SpillRecordSize / SpillWriteBlockSize * SpillWriteBlockSize);
  const Bytes all = AllRecords();
  EXPECT_EQ(std::equal(stored.begin(), stored.end(), all.begin()), !GetParam());

  std::vector<int64_t> order(SpillRecordCount);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  Bytes record(SpillRecordSize);
  for (int64_t n : order) {
    spill.ReadAt(n * SpillRecordSize, record.data(), SpillRecordSize);
    ASSERT_EQ(record, SpillRecordBytes(n)) << n;
  }

  TADLMemoryStream copy;
  copy.WriteBuffer("head", 4);
  spill.CopyTo(copy);
  EXPECT_EQ(copy.Position(), 4 + SpillRecordCount * SpillRecordSize);
  Bytes copied(static_cast<std::size_t>(SpillRecordCount * SpillRecordSize));
  copy.SetPosition(4);
  copy.ReadBuffer(copied.data(), static_cast<int64_t>(copied.size()));
  EXPECT_EQ(copied, all);

  // Loaded from a stream after bytes of its own, in one piece.
  TADLSpillFile loaded;
  loaded.Append(all.data(), 10);
  copy.SetPosition(4);
  loaded.AppendFrom(copy, SpillRecordCount * SpillRecordSize);
  EXPECT_EQ(copy.Position(), 4 + SpillRecordCount * SpillRecordSize);
  Bytes back(static_cast<std::size_t>(loaded.Size()));
  loaded.ReadAt(0, back.data(), loaded.Size());
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + 10, back.begin()));
  EXPECT_TRUE(std::equal(all.begin(), all.end(), back.begin() + 10));
}

TEST_P(SpillFileTest, TheFileGoesWithTheObject) {
  TEncryptionInUse encryption(GetParam());
  std::filesystem::path path;
  {
    TADLSpillFile spill;
    path = rtl::WideToUtf8(spill.FileName());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, SpillFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Encrypted" : "Plain"; });

}  // namespace
}  // namespace adl
