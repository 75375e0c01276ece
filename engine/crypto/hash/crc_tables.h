// The cipher library's own CRC routines: the lookup table of any CRC of
// width 8 to 32 bits built from its parameters, ten fixed parameter sets,
// the standard CRC-32 (used for class identities) and the 16-bit CRC of the
// random generators' saved states.
//
// This is not the engine's CRC of pages and buffers (CalcCRC32 of the core).
// Everything here is pure; the tables of the two fixed CRCs are built at
// compile time, so nothing is made lazily or shared mutably.
#pragma once

#include <cstdint>

namespace adl {

// A CRC's parameters and lookup table; all words unsigned 32-bit.
struct CRCDefinition {
  uint32_t Table[256];
  uint32_t CRC;        // the current value (the start value once set up)
  uint32_t Reflected;  // non-zero: input and register least significant bit first
  uint32_t Shift;      // width - 8
  uint32_t StartValue;
  uint32_t FinalXor;
  uint32_t Mask;        // the low width bits set
  uint32_t Width;       // in bits
  uint32_t Polynomial;  // not reflected, without its top bit
};
static_assert(sizeof(CRCDefinition) == 264 * 4);

// The number of fixed parameter sets InitCRC knows (index 8 is the standard
// CRC-32, index 3 the CRC-16 with polynomial 0x8005).
inline constexpr int CRCParameterSetCount = 10;

// Builds `definition` for a CRC; false, leaving `definition` untouched, when
// the width is outside 8 to 32 bits.
bool SetupCRC(CRCDefinition& definition, uint32_t polynomial, uint32_t width, uint32_t startValue,
              uint32_t finalXor, bool reflected);
// SetupCRC with fixed parameter set `index`; false for an unknown index.
bool InitCRC(CRCDefinition& definition, int index);

// The standard CRC-32 of `size` bytes continued from `crc` (a finished value;
// 0 for a new computation). Size 0 or below, or no data, returns `crc`.
uint32_t CalcCRC32Lib(uint32_t crc, const void* data, int32_t size);

// The reflected CRC-16 with polynomial 0x8005, continued from `crc`, without
// inversion. Size 0 or below, or no data, returns `crc`.
uint16_t LibCRC16(uint16_t crc, const void* data, int32_t size);

}  // namespace adl
