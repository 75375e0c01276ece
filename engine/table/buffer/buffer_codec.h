// The buffer form of compressed and encrypted content, as internal files of a
// database store it: one buffer compressed and encrypted as a whole.
//
// Layouts (32-bit numbers little-endian; the checksum is BufferCRC32 from 0):
//   compression only        uncompressed size, compressed data
//   compression, encryption checksum, then [uncompressed size, compressed
//                           data] encrypted; the checksum is of the bracket
//                           before encryption
//   encryption only         checksum of the plain data, the data encrypted
//
// Buffers are blocks of EngineMemoryManager. Neither routine keeps state;
// both are thread-safe. Parameters outside the known ranges raise (algorithm
// above 3, mode above 9, crypto algorithm above 12, crypto mode above 8);
// content that does not restore answers false.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/crypto/database/info.h"

namespace adl {

// Wipes bytes that pass through plain while encryption is in use: they may
// hold plain data of an encrypted database.
void WipeIfEncrypting(std::vector<uint8_t>& bytes);

// Without compression and encryption, or for no input (inSize 0 or less,
// inBuffer nullptr), outBuffer and outSize are inBuffer and inSize: no copy.
// Otherwise outBuffer is a new engine block the caller owns. Raises 12246
// to 12249 for bad parameters, and 12246 when the codec yields nothing for
// the input.
void CompressAndEncryptBuffer(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, const void* inBuffer, int32_t inSize, void*& outBuffer,
                              int32_t& outSize);

// Restores buffer (an engine block the caller hands over) in place,
// replacing buffer and size; true when the content was restored. No input
// gives nullptr, 0 and true; neither compression nor encryption leaves it as
// it is. A damaged checksum leaves an encrypted-only buffer as it is and
// answers false. Once compressed data has been taken out of the input, a
// failure (checksum, codec, a stored uncompressed size that is not positive
// or differs from the decompressed length) gives nullptr, 0 and false.
// Raises 12250 to 12253 for bad parameters; after a raise, buffer (perhaps
// nullptr by then) is still the caller's.
bool DecryptAndDecompressBuffer(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                                uint8_t compressionMode, void*& buffer, int32_t& size);

// Raises firstCode, firstCode + 1, + 2 or + 3 for a compression algorithm,
// compression mode, crypto algorithm or crypto mode outside its range.
void CheckCodecParams(const TADLCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm, uint8_t compressionMode,
                      int32_t firstCode);

}  // namespace adl
