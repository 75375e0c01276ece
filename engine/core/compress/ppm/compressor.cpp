/*
 * Codes whole buffers by passing symbols through an adaptive model into a range coder, behind a
 * word that records the model's order and memory. PPMCompress feeds the bytes and then an end
 * symbol; Decode builds an equal model from that word and runs until the end symbol comes back.
 * Both PPMDecompress overloads share Decode and differ only in where put stores a byte.
 */
#include "engine/core/compress/ppm/compressor.h"

#include <algorithm>
#include <new>

#include "engine/core/compress/ppm/fault.h"
#include "engine/core/compress/ppm/model.h"
#include "engine/core/compress/ppm/range_coder.h"
#include "engine/core/compress/ppm/sub_allocator.h"

namespace adl {
namespace {

constexpr uint32_t VariantG = 'G' - 'A';
constexpr int32_t WordSize = 4;
// The first size of a growing output buffer.
constexpr std::size_t FirstPPMOutputSize = 4096;

}  // namespace

int32_t PPMCompress(const uint8_t* inBuf, int32_t inSize, uint8_t* outBuf, int32_t outSize,
                    int32_t maxOrder, int32_t memoryMB) {
  if (inSize < 0 || (inSize > 0 && inBuf == nullptr) || outBuf == nullptr || outSize < WordSize ||
      maxOrder < 1 || maxOrder > 16 || memoryMB < 1 || memoryMB > 256)
    return 0;
  // The range checks above make the reduced values fit their 4 and 8 bits. Order 16 with 100 MiB
  // gives 0x6000 | 99 << 4 | 15 = 0x663F.
  const uint32_t word = VariantG << 12 | static_cast<uint32_t>(memoryMB - 1) << 4 |
                        static_cast<uint32_t>(maxOrder - 1);
  for (int i = 0; i < WordSize; ++i) outBuf[i] = static_cast<uint8_t>(word >> (8 * i));
  try {
    ppm::SubAllocator memory;
    if (!memory.Allocate(static_cast<uint32_t>(memoryMB))) return 0;
    ppm::Model model(maxOrder, memory);
    ppm::RangeEncoder coder(outBuf + WordSize, static_cast<std::size_t>(outSize - WordSize));
    for (int32_t i = 0; i < inSize; ++i) {
      coder.SetSymbol(inBuf[i]);
      model.CodeSymbol(coder);
    }
    // The length is not stored, so this end symbol is what stops Decode; even empty input
    // therefore yields output.
    coder.SetSymbol(-1);
    model.CodeSymbol(coder);
    coder.Flush();
    return WordSize + static_cast<int32_t>(coder.Length());
  } catch (const ppm::Fault&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

namespace {

// Decodes symbols while they come, handing each to put(index, byte); 0 on
// damage or when more than outSize would be produced.
template <typename Put>
int32_t Decode(const uint8_t* inBuf, int32_t inSize, int32_t outSize, Put put) {
  if (inBuf == nullptr || inSize < WordSize || outSize < 0) return 0;
  uint32_t word = 0;
  for (int i = 0; i < WordSize; ++i) word |= static_cast<uint32_t>(inBuf[i]) << (8 * i);
  if (word >> 12 != VariantG) return 0;
  const int maxOrder = static_cast<int>(word & 0xF) + 1;
  const uint32_t memoryMB = ((word >> 4) & 0xFF) + 1;
  try {
    ppm::SubAllocator memory;
    if (!memory.Allocate(memoryMB)) return 0;
    ppm::Model model(maxOrder, memory);
    ppm::RangeDecoder coder(inBuf + WordSize, static_cast<std::size_t>(inSize - WordSize));
    int32_t produced = 0;
    for (int symbol; (symbol = model.CodeSymbol(coder)) >= 0;) {
      // Tested only once another byte has been decoded, so data of exactly outSize bytes still
      // succeeds: its end symbol leaves the loop first.
      if (produced == outSize) return 0;
      put(produced++, static_cast<uint8_t>(symbol));
    }
    return produced;
  } catch (const ppm::Fault&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

int32_t PPMDecompress(const uint8_t* inBuf, int32_t inSize, uint8_t* outBuf, int32_t outSize) {
  if (outSize > 0 && outBuf == nullptr) return 0;
  return Decode(inBuf, inSize, outSize, [outBuf](int32_t i, uint8_t byte) { outBuf[i] = byte; });
}

int32_t PPMDecompress(const uint8_t* inBuf, int32_t inSize, std::vector<uint8_t>& out, int32_t maxSize) {
  out.clear();
  const int32_t produced = Decode(inBuf, inSize, maxSize, [&out, maxSize](int32_t i, uint8_t byte) {
    const auto index = static_cast<std::size_t>(i);
    // Indexes arrive as 0, 1, 2 and so on, so equality is enough to detect a full buffer. With
    // maxSize 10000 the sizes are 4096, 8192 and 10000; Decode stops before an index reaches
    // maxSize, so each resize makes room.
    if (index == out.size())
      out.resize(std::min(std::max(out.size() * 2, FirstPPMOutputSize), static_cast<std::size_t>(maxSize)));
    out[index] = byte;
  });
  // Trims the spare room, and after a failure, where produced is 0, drops the bytes already
  // decoded.
  out.resize(static_cast<std::size_t>(produced));
  return produced;
}

}  // namespace adl
