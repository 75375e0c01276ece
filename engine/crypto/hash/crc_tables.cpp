// CRC tables: see hash/crc_tables.h.
#include "engine/crypto/hash/crc_tables.h"

namespace adl {
namespace {

// Turns a CRC's parameters into a 256-entry table that advances the register by a whole byte at a
// time. BuildDefinition serves two paths: at compile time it makes the constant tables that
// CalcCRC32Lib and LibCRC16 run on, and at run time it fills a definition owned by the caller
// through SetupCRC or InitCRC.
struct CRCParameters {
  uint32_t Polynomial;
  uint32_t Width;
  uint32_t StartValue;
  uint32_t FinalXor;
  bool Reflected;
};

// The position is the index InitCRC takes, and KCRC32 and KCRC16 pick 8 and 3, so reordering the
// rows changes results without an error.
constexpr CRCParameters KParameterSets[CRCParameterSetCount] = {
    {0xD1, 8, 0, 0, true},
    {0x233, 10, 0, 0, true},
    {0x80F, 12, 0, 0, true},
    {0x8005, 16, 0, 0, true},
    {0x1021, 16, 0x1D0F, 0, false},
    {0x8408, 16, 0, 0, true},
    {0x864CFB, 24, 0xB704CE, 0, false},
    {0x9DB11213, 32, 0xFFFFFFFF, 0xFFFFFFFF, true},
    {0x04C11DB7, 32, 0xFFFFFFFF, 0xFFFFFFFF, true},
    {0x04C11DB7, 32, 0xFFFFFFFF, 0, true},
};

// Reverses the low `width` bits and drops those above: 0x8005 in 16 bits becomes 0xA001.
constexpr uint32_t ReflectBits(uint32_t value, uint32_t width) {
  uint32_t result = 0;
  for (uint32_t i = 0; i < width; ++i) {
    result = (result << 1) | (value & 1);
    value >>= 1;
  }
  return result;
}

constexpr CRCDefinition BuildDefinition(const CRCParameters& p) {
  CRCDefinition d{};
  const uint32_t w = p.Width;
  d.Polynomial = p.Polynomial;
  d.Width = w;
  d.CRC = p.StartValue;
  d.StartValue = p.StartValue;
  d.FinalXor = p.FinalXor;
  d.Reflected = p.Reflected ? 0xFFFFFFFF : 0;
  // The lower limit of 8 in SetupCRC keeps this unsigned subtraction from wrapping.
  d.Shift = w - 8;
  // The 64-bit one matters for width 32, where a 32-bit shift by 32 would be undefined.
  d.Mask = static_cast<uint32_t>((uint64_t{1} << w) - 1);
  if (p.Reflected) {
    const uint32_t poly = ReflectBits(p.Polynomial, w);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ poly : r >> 1;
      d.Table[i] = r;
    }
  } else {
    // The register is worked at the top of the word, so one test of bit 31 suits every width;
    // 0x1021 of width 16 becomes 0x10210000, and the entry is shifted back down when stored.
    const uint32_t poly = (p.Polynomial & d.Mask) << (32 - w);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
      d.Table[i] = r >> (32 - w);
    }
  }
  return d;
}

constexpr CRCDefinition KCRC32 = BuildDefinition(KParameterSets[8]);
constexpr CRCDefinition KCRC16 = BuildDefinition(KParameterSets[3]);

// The table-driven step shared by the reflected CRCs here.
template <typename T>
T ReflectedUpdate(const CRCDefinition& d, T crc, const void* data, int32_t size) {
  if (data == nullptr || size <= 0) return crc;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t r = crc;
  // The low register byte leaves with each step, so it is combined with the input byte to select
  // the entry.
  for (int32_t i = 0; i < size; ++i) r = (r >> 8) ^ d.Table[(r ^ bytes[i]) & 0xFF];
  return static_cast<T>(r);
}

}  // namespace

bool SetupCRC(CRCDefinition& definition, uint32_t polynomial, uint32_t width, uint32_t startValue,
              uint32_t finalXor, bool reflected) {
  // Widths above 32 would shift past the register; the table has no room for them.
  if (width < 8 || width > 32) return false;
  definition = BuildDefinition({polynomial, width, startValue, finalXor, reflected});
  return true;
}

bool InitCRC(CRCDefinition& definition, int index) {
  if (index < 0 || index >= CRCParameterSetCount) return false;
  const CRCParameters& p = KParameterSets[index];
  return SetupCRC(definition, p.Polynomial, p.Width, p.StartValue, p.FinalXor, p.Reflected);
}

uint32_t CalcCRC32Lib(uint32_t crc, const void* data, int32_t size) {
  if (data == nullptr || size <= 0) return crc;
  // A finished value is the inverted register. Inverting on the way in and out lets a result be
  // passed back as `crc` to continue with the next piece.
  return ~ReflectedUpdate<uint32_t>(KCRC32, ~crc, data, size);
}

uint16_t LibCRC16(uint16_t crc, const void* data, int32_t size) {
  return ReflectedUpdate<uint16_t>(KCRC16, crc, data, size);
}

}  // namespace adl
