/*
 * Checks the CRC code by its results and by the tables it builds. The library routines are run on
 * a standard check text, whole and in pieces, and the parameter sets are compared field by field.
 * A small independent CRC loop then runs over the built tables, so a wrong table entry shows up as
 * a wrong check value.
 */
#include "engine/crypto/hash/crc_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace {

using adl::CRCDefinition;

constexpr std::string_view KCheck = "123456789";

// Reverses the lowest width bits: 0x8005 with width 16 becomes 0xA001.
uint32_t Reflect(uint32_t value, uint32_t width) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < width; ++i, value >>= 1) r = r << 1 | (value & 1);
  return r;
}

// A plain table-driven CRC over a definition, to prove the tables.
uint32_t CrcOf(const CRCDefinition& d, std::string_view text) {
  // Starts from StartValue and works in a local register, so the definition stays unchanged.
  uint32_t r = d.StartValue;
  for (unsigned char b : text) {
    if (d.Reflected) {
      r = (r >> 8) ^ d.Table[(r ^ b) & 0xFF];
    } else {
      // Shift brings the top byte of the register down to index the table, and Mask cuts off what
      // the left shift pushes past the width. For width 24 these are 16 and 0xFFFFFF.
      r = ((r << 8) ^ d.Table[((r >> d.Shift) ^ b) & 0xFF]) & d.Mask;
    }
  }
  return (r ^ d.FinalXor) & d.Mask;
}

TEST(CRCTables, StandardCrc32CheckValueAndContinuation) {
  EXPECT_EQ(adl::CalcCRC32Lib(0, KCheck.data(), 9), 0xCBF43926u);
  const uint32_t first = adl::CalcCRC32Lib(0, KCheck.data(), 4);
  // The finished CRC of "1234" serves as the start for "56789" and gives the same value as one
  // call.
  EXPECT_EQ(adl::CalcCRC32Lib(first, KCheck.data() + 4, 5), 0xCBF43926u);
  EXPECT_EQ(adl::CalcCRC32Lib(0x1234, KCheck.data(), 0), 0x1234u);
  EXPECT_EQ(adl::CalcCRC32Lib(0x1234, KCheck.data(), -3), 0x1234u);
  EXPECT_EQ(adl::CalcCRC32Lib(0x1234, nullptr, 9), 0x1234u);
}

TEST(CRCTables, LibCrc16IsTheReflected8005Crc) {
  EXPECT_EQ(adl::LibCRC16(0, KCheck.data(), 9), 0xBB3D);       // CRC-16/ARC
  EXPECT_EQ(adl::LibCRC16(0xFFFF, KCheck.data(), 9), 0x4B37);  // started from 0xFFFF, not inverted
  EXPECT_EQ(adl::LibCRC16(0x5555, nullptr, 9), 0x5555);
}

TEST(CRCTables, EveryParameterSetBuildsItsTable) {
  struct Expected {
    uint32_t width, poly, start, finalXor;
    bool reflected;
  };
  // The row position is the index passed to InitCRC, so the order of the rows must not change.
  const Expected sets[adl::CRCParameterSetCount] = {
      {8, 0xD1, 0, 0, true},
      {10, 0x233, 0, 0, true},
      {12, 0x80F, 0, 0, true},
      {16, 0x8005, 0, 0, true},
      {16, 0x1021, 0x1D0F, 0, false},
      {16, 0x8408, 0, 0, true},
      {24, 0x864CFB, 0xB704CE, 0, false},
      {32, 0x9DB11213, 0xFFFFFFFF, 0xFFFFFFFF, true},
      {32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true},
      {32, 0x04C11DB7, 0xFFFFFFFF, 0, true},
  };
  for (int i = 0; i < adl::CRCParameterSetCount; ++i) {
    SCOPED_TRACE(i);
    CRCDefinition d{};
    ASSERT_TRUE(adl::InitCRC(d, i));
    const Expected& e = sets[i];
    EXPECT_EQ(d.Width, e.width);
    EXPECT_EQ(d.Polynomial, e.poly);
    EXPECT_EQ(d.StartValue, e.start);
    EXPECT_EQ(d.CRC, e.start);
    EXPECT_EQ(d.FinalXor, e.finalXor);
    EXPECT_EQ(d.Reflected != 0, e.reflected);
    EXPECT_EQ(d.Shift, e.width - 8);
    // The shift is done in 64 bits because shifting a 32-bit value by 32 is undefined; width 32
    // gives 0xFFFFFFFF.
    EXPECT_EQ(d.Mask, static_cast<uint32_t>((uint64_t{1} << e.width) - 1));
    // A single one bit through the register gives the (reflected) polynomial.
    if (e.reflected) {
      EXPECT_EQ(d.Table[128], Reflect(e.poly, e.width));
    } else {
      EXPECT_EQ(d.Table[1], e.poly);
    }
  }
}

TEST(CRCTables, KnownParameterSetsGiveTheirCheckValues) {
  const struct {
    int index;
    uint32_t check;
  } known[] = {
      {3, 0xBB3D},      // CRC-16/ARC
      {4, 0xE5CC},      // CRC-16/AUG-CCITT
      {6, 0x21CF02},    // CRC-24/OPENPGP
      {8, 0xCBF43926},  // CRC-32
      {9, 0x340BC6D9},  // CRC-32 without final inversion
  };
  for (const auto& k : known) {
    SCOPED_TRACE(k.index);
    CRCDefinition d{};
    ASSERT_TRUE(adl::InitCRC(d, k.index));
    // Sets 8 and 9 differ only in the final inversion, so their check values are complements:
    // 0xCBF43926 and 0x340BC6D9.
    EXPECT_EQ(CrcOf(d, KCheck), k.check);
  }
}

TEST(CRCTables, OutOfRangeWidthsAndIndexesAreRefused) {
  CRCDefinition d{};
  ASSERT_TRUE(adl::InitCRC(d, 8));
  CRCDefinition before;
  // Copied as raw bytes because memcmp below also compares any padding, which a plain assignment
  // need not copy.
  std::memcpy(&before, &d, sizeof d);
  // 7 and 33 lie just outside the accepted widths 8 to 32.
  EXPECT_FALSE(adl::SetupCRC(d, 0x07, 7, 0, 0, false));
  EXPECT_FALSE(adl::SetupCRC(d, 0x07, 33, 0, 0, false));
  EXPECT_FALSE(adl::InitCRC(d, -1));
  EXPECT_FALSE(adl::InitCRC(d, adl::CRCParameterSetCount));
  EXPECT_EQ(std::memcmp(&before, &d, sizeof d), 0);
}

}  // namespace
