// TCryptHash: the base of the library's hash functions, with incremental
// hashing (Init, Calc..., Done), digests in any format, and the mask and key
// derivation functions KDF2, KDFx, MGF1 and MGFx.
//
// The class functions (CalcBuffer, CalcBinary, the derivations) run on a new
// hash object of this object's class and leave this object alone, so a
// temporary names the hash: THash_RipeMD128().CalcBuffer(p, n).
// The block buffer and the digest are wiped before their memory goes. A hash
// object is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/crypto/format/format.h"
#include "engine/crypto/base/object.h"
#include "engine/crypto/base/progress.h"
#include "rtl/text/code_page.h"
#include "rtl/stream/stream.h"

namespace adl {

// The chunk length of CalcStream, rounded up to whole blocks; a value below 1
// means 8192. Process-wide, read without a lock.
inline std::atomic<int32_t> HashStreamBufferSize{8192};

class TCryptHash : public TCryptObject {
  ADL_CRYPT_CLASS
public:
  TCryptHash() = default;
  ~TCryptHash() override;

  // Starts a new message.
  void Init();
  // Feeds bytes; nothing for size <= 0. Raises ECryptException "Hash must be
  // initialized" before Init or after Done, and "Hash function have to many
  // bits processed" when the 256-bit bit count overflows.
  virtual void Calc(const void* data, int32_t dataSize);
  // Pads and compresses the last block and wipes the buffer; the digest stays
  // readable until the next Init.
  void Done();

  // The DigestSize digest bytes (none in the base).
  virtual const uint8_t* Digest() const;
  rtl::AnsiString DigestStr(const TCryptFormat& format = TFormat_Copy()) const;
  virtual int32_t DigestSize() const;
  virtual int32_t BlockSize() const;

  // The first padding byte; 0 means 0x80, which finishing stores back.
  uint8_t PaddingByte() const { return FPaddingByte; }
  void SetPaddingByte(uint8_t value) { FPaddingByte = value; }

  rtl::AnsiString CalcBuffer(const void* buffer, int32_t bufferSize,
                             const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString CalcBinary(std::string_view data,
                             const TCryptFormat& format = TFormat_Copy()) const;
  // The digest of `size` bytes from the stream's position; a negative size
  // means the whole stream from position 0. Progress, when given, hears of
  // each chunk and of the end. A shorter stream raises EReadError.
  rtl::AnsiString CalcStream(rtl::TStream& stream, int64_t size,
                             const TCryptFormat& format = TFormat_Copy(),
                             ICryptProgress* progress = nullptr) const;
  // The digest of the whole file (opened for reading, shared).
  rtl::AnsiString CalcFile(std::u16string_view fileName,
                           const TCryptFormat& format = TFormat_Copy(),
                           ICryptProgress* progress = nullptr) const;

  // Mask of maskSize bytes: the digests of data | counter (big-endian, from 0)
  // | seed, joined and cut. Negative sizes raise ECryptException.
  rtl::AnsiString KDF2(const void* data, int32_t dataSize, const void* seed, int32_t seedSize,
                       int32_t maskSize, const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString KDF2(std::string_view data, std::string_view seed, int32_t maskSize,
                       const TCryptFormat& format = TFormat_Copy()) const;
  // One hash per mask byte: byte i is the xor of the digest bytes of
  // i | mask so far | index | seed size | seed | data size | data.
  rtl::AnsiString KDFx(const void* data, int32_t dataSize, const void* seed, int32_t seedSize,
                       int32_t maskSize, uint32_t index,
                       const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString KDFx(std::string_view data, std::string_view seed, int32_t maskSize,
                       uint32_t index, const TCryptFormat& format = TFormat_Copy()) const;
  // KDF2 and KDFx with an empty seed.
  rtl::AnsiString MGF1(const void* data, int32_t dataSize, int32_t maskSize,
                       const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString MGF1(std::string_view data, int32_t maskSize,
                       const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString MGFx(const void* data, int32_t dataSize, int32_t maskSize, uint32_t index,
                       const TCryptFormat& format = TFormat_Copy()) const;
  rtl::AnsiString MGFx(std::string_view data, int32_t maskSize, uint32_t index,
                       const TCryptFormat& format = TFormat_Copy()) const;

protected:
  // Compresses one block of BlockSize bytes into the state.
  virtual void TransformBlock(const uint8_t* block);
  // Loads the initial state.
  virtual void ResetState();
  // Pads the last block and compresses it.
  virtual void FinishPadding();

  uint32_t FCount[8] = {};  // message length in bits, least significant word first
  std::unique_ptr<uint8_t[]> FBuffer;
  int32_t FBufferSize = 0;
  int32_t FBufferIndex = 0;
  uint8_t FPaddingByte = 0;

private:
  std::unique_ptr<TCryptHash> NewHash() const;
  void FreeBuffer();
};

}  // namespace adl
