// The engine's compression codecs behind one buffer interface: ZLIB (zlib,
// deflate in the zlib format), BZIP (bzip2) and PPM (engine/core/ppm_compressor.h).
//
// The compression mode 0 to 9 is the zlib level, the bzip2 block size in
// 100k units (1 to 9), or the PPM model order and memory (1 to 9). Output
// buffers are plain heap buffers owned by the caller. Neither call raises:
// any failure (a library error, a mode the codec rejects, damaged input, an
// unknown algorithm) answers false. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

enum TADLCompressionAlgorithm : uint8_t { acaNone, acaZLIB, acaBZIP, acaPPM };

// The fifth name has no codec.
inline constexpr std::array<std::string_view, 5> CompressionAlgorithmNames = {"NONE", "ZLIB", "BZIP", "PPM",
                                                                               "PPMI"};

// True when outSize > 0 bytes were produced into outBuf.
bool CompressBuffer(uint8_t compressionAlgorithm, uint8_t compressionMode, const void* inBuf, int32_t inSize,
                    std::vector<uint8_t>& outBuf, int32_t& outSize);
// outSize goes in as the expected uncompressed size (0 when unknown; PPM
// needs it) and comes out as the size produced.
bool DecompressBuffer(uint8_t compressionAlgorithm, const void* inBuf, int32_t inSize, int32_t& outSize,
                      std::vector<uint8_t>& outBuf);

// The index of the upper-cased name in CompressionAlgorithmNames; 0 when
// it is none of them.
uint8_t CompressionAlgorithmFromName(std::string_view name);
// The name at index 0 to 4; empty beyond.
std::string CompressionAlgorithmToName(uint8_t index);

// Bytes per block of a new compressed BLOB by compression mode.
int32_t DefaultBLOBBlockSize(uint8_t compressionMode);

}  // namespace adl
