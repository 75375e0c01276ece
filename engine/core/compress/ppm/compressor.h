// The PPM codec: PPMd variant G over whole buffers, with the engine's framing.
//
// An encoded buffer is a 4-byte little-endian parameter word followed by the
// range coder's output, which ends with the coder's 4 flush bytes. The word
// is 0x6000 (the variant letter G counted from A, above bit 11) or
// (MemoryMB - 1) << 4 or (MaxOrder - 1); mode 1 gives 0x00006011. The
// compression modes 1 to 9 take order and memory from the tables below.
//
// Both calls answer 0 on failure and never raise: model memory that cannot be
// had, output that would not fit, a parameter word of another variant.
// Damaged input never makes them read or write outside the given buffers.
// Each call builds its own model, memory and coder, so calls may run on any
// number of threads at once.
#pragma once

#include <cstdint>
#include <vector>

namespace adl {

// Model order and memory (MiB) by compression mode; mode 0 has none.
inline constexpr uint8_t PPMOrderByMode[10] = {0, 2, 3, 4, 5, 7, 8, 10, 13, 16};
inline constexpr uint8_t PPMMemoryByMode[10] = {0, 2, 3, 7, 16, 30, 30, 45, 100, 100};

// Codes inSize bytes into outBuf, which has room for outSize bytes (the codec
// layer gives inSize + inSize div 20 + 50). maxOrder 1 to 16, memoryMB 1 to
// 256. Returns the bytes written, the parameter word included.
int32_t PPMCompress(const uint8_t* inBuf, int32_t inSize, uint8_t* outBuf, int32_t outSize,
                    int32_t maxOrder, int32_t memoryMB);

// Decodes into outBuf of outSize bytes (the expected uncompressed size).
// Returns the bytes produced; 0 also when they would exceed outSize.
int32_t PPMDecompress(const uint8_t* inBuf, int32_t inSize, uint8_t* outBuf, int32_t outSize);
// The same into out, which grows with the bytes decoded and never beyond
// maxSize: a size declared beside damaged input costs no memory.
int32_t PPMDecompress(const uint8_t* inBuf, int32_t inSize, std::vector<uint8_t>& out, int32_t maxSize);

}  // namespace adl
