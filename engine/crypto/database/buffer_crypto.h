// The engine's crypto calls: the narrow door through which pages, internal
// file buffers, temporary-file blocks and backup blocks are encrypted and
// decrypted in place, and the CRC the crypto header is checked with.
//
// Each call creates, keys and frees its own cipher (and, with a password,
// hash): calls take no lock and share no cipher state, and every call starts
// from the same starting vector, so a buffer decrypts only as a whole, with
// the parameters and size it was encrypted with. A password is turned into
// the key by its RIPEMD-128 digest (craRijndael_128, craTwofish_128) or
// RIPEMD-256 digest (every other algorithm); the digest is wiped after use.
#pragma once

#include <cstdint>

#include "engine/crypto/database/info.h"

namespace adl {

// Encrypts size bytes in place. Nothing happens for craNone. Otherwise sets
// EncryptionInUse first, then raises EADLException 10027 for an unknown
// algorithm and 10028 for an unknown mode, leaving the buffer untouched;
// the cipher's own errors (ECBx with a length that is not a whole number of
// blocks) pass through, also before anything is transformed.
void EncryptBuffer(const TADLCryptoInfo& cryptoInfo, void* buffer, int32_t size);
// The exact inverse of EncryptBuffer with the same parameters and size.
void DecryptBuffer(const TADLCryptoInfo& cryptoInfo, void* buffer, int32_t size);

// The engine's CRC-32 of size bytes continued from startCRC, without initial
// or final inversion; startCRC for no buffer. A negative size raises
// ERangeError.
uint32_t BufferCRC32(uint32_t startCRC, const void* buffer, int32_t size);

}  // namespace adl
