// The packed form of temporary records: the bytes stay those of the
// format's plain definition (a byte-by-byte packer below) for records of
// every shape a result row takes, around the 64-byte blocks the packer
// scans, and every packed record unpacks to itself.
#include "engine/storage/temporary/record_packing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace adl {
namespace {

using TBytes = std::vector<uint8_t>;

void PutReferenceLength(TBytes& out, uint64_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<uint8_t>(value | 0x80));
  out.push_back(static_cast<uint8_t>(value));
}

// The format written out byte by byte: a literal runs from the first
// non-zero byte to the first run of four zeros or the zeros that end the
// record; empty when the packed form would not be shorter by more than a
// pair's room.
TBytes ReferencePacked(const TBytes& record) {
  const std::size_t size = record.size();
  TBytes out;
  for (std::size_t at = 0; at < size;) {
    std::size_t literal = at;
    while (literal < size && record[literal] == 0) ++literal;
    std::size_t literalEnd = literal;
    for (;;) {
      while (literalEnd < size && record[literalEnd] != 0) ++literalEnd;
      std::size_t zerosEnd = literalEnd;
      while (zerosEnd < size && record[zerosEnd] == 0) ++zerosEnd;
      if (zerosEnd == size || zerosEnd - literalEnd >= 4) break;
      literalEnd = zerosEnd;
    }
    if (size - out.size() <= 20 + (literalEnd - literal)) return {};
    PutReferenceLength(out, literal - at);
    PutReferenceLength(out, literalEnd - literal);
    out.insert(out.end(), record.begin() + static_cast<std::ptrdiff_t>(literal),
               record.begin() + static_cast<std::ptrdiff_t>(literalEnd));
    at = literalEnd;
  }
  return out;
}

// Packs with the engine's packer; empty when it keeps the record whole.
TBytes Packed(const TBytes& record) {
  TBytes packed(record.size(), 0xEE);
  const int64_t length = PackRecordBytes(record.data(), static_cast<int64_t>(record.size()), packed.data());
  packed.resize(static_cast<std::size_t>(length));
  return packed;
}

void ExpectPackedAsReference(const TBytes& record, const std::string& what) {
  const TBytes packed = Packed(record);
  ASSERT_EQ(packed, ReferencePacked(record)) << what;
  if (packed.empty()) return;
  TBytes unpacked(record.size(), 0xEE);
  UnpackRecordBytes(packed.data(), unpacked.data(), static_cast<int64_t>(unpacked.size()));
  ASSERT_EQ(unpacked, record) << what;
}

// Text of two bytes a character, as fixed-width fields hold it.
void PutWide(TBytes& record, std::size_t at, const std::u16string& text) {
  for (char16_t c : text) {
    record[at++] = static_cast<uint8_t>(c);
    record[at++] = static_cast<uint8_t>(c >> 8);
  }
}

TBytes Record(std::size_t size, std::initializer_list<std::pair<std::size_t, std::u16string>> fields) {
  TBytes record(size, 0);
  for (const auto& [at, text] : fields) PutWide(record, at, text);
  return record;
}

TEST(RecordPackingTest, ResultRowShapesPackToTheFormatsBytes) {
  TBytes noZeros(200);
  for (std::size_t i = 0; i < noZeros.size(); ++i) noZeros[i] = static_cast<uint8_t>(i % 255 + 1);
  TBytes alternating(200, 0);
  for (std::size_t i = 0; i < alternating.size(); i += 2) alternating[i] = 'x';
  // A null bitmap and an integer column before two text fields of 255
  // characters, as a result row of the entry list lies.
  TBytes row = Record(1040, {{12, u"Reise nach Rom"}, {522, u"Garten"}});
  row[0] = 0x05;
  row[4] = 0x2A;
  const struct {
    const char* Name;
    TBytes Bytes;
  } cases[] = {
      {"one zero byte", TBytes(1, 0)},
      {"one byte", TBytes(1, 7)},
      {"all zero, 63", TBytes(63, 0)},
      {"all zero, 64", TBytes(64, 0)},
      {"all zero, 65", TBytes(65, 0)},
      {"all zero, 1040", TBytes(1040, 0)},
      {"no zeros", noZeros},
      {"zeros every other byte", alternating},
      {"wide ASCII", Record(600, {{0, u"Ein Eintrag mit langem Titel und Text"}})},
      {"wide non-ASCII", Record(600, {{2, u"Grüße aus Köln – € ✓ 日本語"}})},
      {"wide text filling the record", Record(128, {{0, std::u16string(64, u'k')}})},
      {"wide text ending at the record's end", Record(130, {{100, u"abcdefghijklmno"}})},
      {"entry list row", row},
      {"text across the first block edge", Record(300, {{56, u"abcdefgh"}})},
      {"text ending at the block edge", Record(300, {{48, u"abcdefgh"}})},
  };
  for (const auto& c : cases) ExpectPackedAsReference(c.Bytes, c.Name);
}

// Zero runs of 1 to 6 bytes ending every byte around the block edges
// inside wide text, and ending the record, decide where literals end.
TEST(RecordPackingTest, ZeroRunsAroundBlockEdgesEndLiteralsAsTheFormatSays) {
  for (const std::size_t size : {std::size_t{70}, std::size_t{128}, std::size_t{200}})
    for (std::size_t length = 1; length <= 6; ++length)
      for (std::size_t end = length; end <= size; ++end) {
        TBytes record = Record(size, {{0, std::u16string(size / 2, u'w')}});
        if (size % 2 == 1) record.back() = 'w';
        for (std::size_t i = end - length; i < end; ++i) record[i] = 0;
        // A non-zero byte after the run keeps it inside the record.
        if (end < size) record[end] = 'z';
        ExpectPackedAsReference(record, std::to_string(size) + "/" + std::to_string(length) + "/" +
                                            std::to_string(end));
      }
}

// Random records of zero stretches, wide text and plain bytes, of sizes
// on both sides of the block edges.
TEST(RecordPackingTest, RandomRecordsPackToTheFormatsBytes) {
  std::mt19937 random(20261217);
  for (int n = 0; n < 4000; ++n) {
    const std::size_t size = 1 + random() % 700;
    TBytes record(size, 0);
    for (std::size_t at = 0; at < size;) {
      const std::size_t stretch = std::min<std::size_t>(size - at, 1 + random() % (random() % 4 == 0 ? 150 : 9));
      switch (random() % 3) {
        case 0:  // zeros
          break;
        case 1:  // wide text
          for (std::size_t i = 0; i < stretch; i += 2) record[at + i] = static_cast<uint8_t>('a' + random() % 26);
          break;
        default:  // bytes with the odd zero
          for (std::size_t i = 0; i < stretch; ++i) record[at + i] = static_cast<uint8_t>(random() % 6 == 0 ? 0 : random());
      }
      at += stretch;
    }
    ExpectPackedAsReference(record, "record " + std::to_string(n));
  }
}

}  // namespace
}  // namespace adl
