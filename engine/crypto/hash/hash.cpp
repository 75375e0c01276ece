// TCryptHash: see hash/hash.h.
#include "engine/crypto/hash/hash.h"

#include <algorithm>
#include <cstring>

#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/utils.h"
#include "engine/crypto/base/messages.h"
#include "engine/crypto/base/stream_chunks.h"
#include "rtl/file/file_handle.h"
#include "rtl/base/little_endian.h"
#include "rtl/stream/file_stream.h"

namespace adl {

// Runs a message through a block compression that derived classes supply, and builds one-shot
// digests and mask derivations on top of it. Init allocates the block buffer, Calc counts bits and
// compresses whole blocks while keeping the remainder, and Done has the derived class pad that
// remainder before the buffer is wiped. The one-shot functions and derivations drive this same
// sequence on a fresh object from NewHash, then pass the result through the given format. Each
// further message needs another Init, since Done gives up the buffer.
ADL_DEFINE_CRYPT_CLASS(TCryptHash, TCryptObject)

namespace {

// Checked before any hashing, because Calc silently skips a negative size and the casts to size_t
// would turn one into a huge length.
void CheckSizes(std::initializer_list<int32_t> sizes) {
  for (int32_t size : sizes) {
    if (size < 0) throw ECryptException(std::u16string(cryptmsg::SNegativeSize));
  }
}

// A 32-bit word in big-endian order, as the derivations hash their counters.
void StoreBigEndian(uint8_t (&bytes)[4], uint32_t value) {
  // Swapping and then writing little-endian puts the top byte first whatever the host's order: 1
  // is stored as 00 00 00 01.
  rtl::WriteLE(std::span<uint8_t>(bytes), 0, SwapUInt32(value));
}

// The hashing interface counts in int32_t, so a longer view is refused rather than cut by the
// cast.
int32_t ByteLength(std::string_view s) {
  if (s.size() > INT32_MAX) rtl::RaiseRangeError();
  return static_cast<int32_t>(s.size());
}

}  // namespace

TCryptHash::~TCryptHash() { FreeBuffer(); }

void TCryptHash::FreeBuffer() {
  // Wiping has to come before the reset, while the memory and its size are still known.
  if (FBuffer) WipeBuffer(FBuffer.get(), FBufferSize);
  FBuffer.reset();
  FBufferSize = 0;
}

// May be called in the middle of a message, which is then dropped. The padding byte is left as
// set.
void TCryptHash::Init() {
  FreeBuffer();
  FBufferSize = BlockSize();
  FBuffer = std::make_unique<uint8_t[]>(static_cast<std::size_t>(FBufferSize));
  FBufferIndex = 0;
  std::memset(FCount, 0, sizeof FCount);
  ResetState();
}

void TCryptHash::Calc(const void* data, int32_t dataSize) {
  // This comes before the state check, so empty input is accepted even without Init, and a null
  // pointer with size 0 is harmless.
  if (dataSize <= 0) return;
  if (!FBuffer || FBufferSize <= 0) {
    throw ECryptException(std::u16string(cryptmsg::SHashNotInitialized));
  }
  // The bit count: 8 * dataSize added with carry through all eight words.
  uint64_t add = static_cast<uint64_t>(dataSize) * 8;
  for (uint32_t& word : FCount) {
    const uint64_t sum = uint64_t{word} + (add & 0xFFFFFFFF);
    word = static_cast<uint32_t>(sum);
    // Carries both the high half of the addend, non-zero from 2^29 bytes on, and the overflow of
    // this word. Adding 4 bytes (32 bits) to 0xFFFFFFF0 leaves 0x10 here and carries 1 into the
    // next word.
    add = (add >> 32) + (sum >> 32);
    if (add == 0) break;
  }
  if (add != 0) throw ECryptException(std::u16string(cryptmsg::SHashTooManyBits));

  const auto* bytes = static_cast<const uint8_t*>(data);
  // Top up a partly filled block first, since blocks must be compressed in message order. With
  // 64-byte blocks, 60 bytes held and 100 arriving, 4 complete the buffer, 64 are compressed
  // directly and 32 are kept.
  if (FBufferIndex > 0) {
    const int32_t room = FBufferSize - FBufferIndex;
    if (dataSize < room) {
      std::memcpy(FBuffer.get() + FBufferIndex, bytes, static_cast<std::size_t>(dataSize));
      FBufferIndex += dataSize;
      return;
    }
    std::memcpy(FBuffer.get() + FBufferIndex, bytes, static_cast<std::size_t>(room));
    TransformBlock(FBuffer.get());
    bytes += room;
    dataSize -= room;
    FBufferIndex = 0;
  }
  while (dataSize >= FBufferSize) {
    // Compressed straight from the caller's memory without a copy, so TransformBlock may receive a
    // pointer of any alignment.
    TransformBlock(bytes);
    bytes += FBufferSize;
    dataSize -= FBufferSize;
  }
  std::memcpy(FBuffer.get(), bytes, static_cast<std::size_t>(dataSize));
  // FBufferIndex stays below FBufferSize between calls, so padding has room for at least one byte.
  // Bytes beyond the index may be left over from earlier blocks; FinishPadding must not take them
  // for zeros.
  FBufferIndex = dataSize;
}

void TCryptHash::Done() {
  if (!FBuffer) throw ECryptException(std::u16string(cryptmsg::SHashNotInitialized));
  // Padding needs the buffered remainder, so it runs before the buffer goes. Afterwards FBuffer is
  // null, which makes a second Done or a Calc with data raise.
  FinishPadding();
  FreeBuffer();
}

const uint8_t* TCryptHash::Digest() const { return nullptr; }

rtl::AnsiString TCryptHash::DigestStr(const TCryptFormat& format) const {
  return format.Encode(Digest(), DigestSize());
}

int32_t TCryptHash::DigestSize() const { return 0; }

// With this size Init makes an empty buffer, and Calc then raises for any data; a usable hash must
// override it.
int32_t TCryptHash::BlockSize() const { return 0; }

void TCryptHash::TransformBlock(const uint8_t*) {}

void TCryptHash::ResetState() {}

void TCryptHash::FinishPadding() {}

// Takes over only the class of this object: a padding byte set here is not passed on. The downcast
// holds because the class created is that of a TCryptHash.
std::unique_ptr<TCryptHash> TCryptHash::NewHash() const {
  std::unique_ptr<TCryptObject> object = ClassType().Create();
  return std::unique_ptr<TCryptHash>(static_cast<TCryptHash*>(object.release()));
}

rtl::AnsiString TCryptHash::CalcBuffer(const void* buffer, int32_t bufferSize,
                                       const TCryptFormat& format) const {
  auto hash = NewHash();
  hash->Init();
  hash->Calc(buffer, bufferSize);
  hash->Done();
  return hash->DigestStr(format);
}

rtl::AnsiString TCryptHash::CalcBinary(std::string_view data, const TCryptFormat& format) const {
  return CalcBuffer(data.data(), ByteLength(data), format);
}

rtl::AnsiString TCryptHash::CalcStream(rtl::TStream& stream, int64_t size,
                                       const TCryptFormat& format,
                                       ICryptProgress* progress) const {
  // The size is replaced only when negative; otherwise reading starts wherever the stream stands.
  if (size < 0) {
    stream.SetPosition(0);
    size = stream.Size();
  }
  auto hash = NewHash();
  hash->Init();
  // Chunks of whole blocks leave nothing in the buffer between calls, so Calc can compress
  // directly from the chunk.
  CodeStreamChunks(stream, size, StreamChunkLength(HashStreamBufferSize, hash->BlockSize()),
                   progress, [&](uint8_t* data, int32_t n) { hash->Calc(data, n); });
  hash->Done();
  return hash->DigestStr(format);
}

rtl::AnsiString TCryptHash::CalcFile(std::u16string_view fileName, const TCryptFormat& format,
                                     ICryptProgress* progress) const {
  rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  // The size is taken once at the start, so bytes appended by another process during the reading
  // are not hashed.
  return CalcStream(file, file.Size(), format, progress);
}

rtl::AnsiString TCryptHash::KDF2(const void* data, int32_t dataSize, const void* seed,
                                 int32_t seedSize, int32_t maskSize,
                                 const TCryptFormat& format) const {
  CheckSizes({maskSize, dataSize, seedSize});
  auto hash = NewHash();
  const int32_t digestSize = hash->DigestSize();
  rtl::AnsiString mask;
  // Declared after the mask and so destroyed before it, but only once the return expression has
  // encoded the mask.
  TBinaryWiper wipe(mask);
  if (digestSize > 0) {
    // Rounds up to whole digests: 20 mask bytes from a 16-byte digest take 2 rounds, giving 32
    // bytes that are cut to 20 below.
    const uint32_t rounds = static_cast<uint32_t>((maskSize + digestSize - 1) / digestSize);
    for (uint32_t counter = 0; counter < rounds; ++counter) {
      uint8_t counterBytes[4];
      StoreBigEndian(counterBytes, counter);
      hash->Init();
      hash->Calc(data, dataSize);
      hash->Calc(counterBytes, 4);
      hash->Calc(seed, seedSize);
      hash->Done();
      mask.append(reinterpret_cast<const char*>(hash->Digest()),
                  static_cast<std::size_t>(digestSize));
    }
  }
  // The minimum keeps resize from growing the mask with zero bytes when the digest size is 0 and
  // no round ran.
  mask.resize(std::min(mask.size(), static_cast<std::size_t>(maskSize)));
  return format.Encode(mask.data(), ByteLength(mask));
}

rtl::AnsiString TCryptHash::KDF2(std::string_view data, std::string_view seed, int32_t maskSize,
                                 const TCryptFormat& format) const {
  return KDF2(data.data(), ByteLength(data), seed.data(), ByteLength(seed), maskSize, format);
}

rtl::AnsiString TCryptHash::KDFx(const void* data, int32_t dataSize, const void* seed,
                                 int32_t seedSize, int32_t maskSize, uint32_t index,
                                 const TCryptFormat& format) const {
  CheckSizes({maskSize, dataSize, seedSize});
  auto hash = NewHash();
  const int32_t digestSize = hash->DigestSize();
  rtl::AnsiString mask;
  TBinaryWiper wipe(mask);
  // With the room reserved, push_back does not reallocate and leave copies of the partial mask in
  // freed memory.
  mask.reserve(static_cast<std::size_t>(maskSize));
  for (int32_t i = 0; i < maskSize; ++i) {
    uint8_t word[4];
    hash->Init();
    StoreBigEndian(word, static_cast<uint32_t>(i));
    hash->Calc(word, 4);
    // The mask holds exactly i bytes here, so byte 0 adds nothing and each later byte depends on
    // all before it. The work therefore grows with the square of maskSize.
    hash->Calc(mask.data(), i);
    StoreBigEndian(word, index);
    hash->Calc(word, 4);
    // Hashing each length ahead of its bytes keeps the boundary between seed and data distinct:
    // moving a byte from one to the other changes the input.
    StoreBigEndian(word, static_cast<uint32_t>(seedSize));
    hash->Calc(word, 4);
    hash->Calc(seed, seedSize);
    StoreBigEndian(word, static_cast<uint32_t>(dataSize));
    hash->Calc(word, 4);
    hash->Calc(data, dataSize);
    hash->Done();
    uint8_t b = 0;
    // Folds the whole digest into one byte: 0x12 and 0x34 give 0x26.
    for (int32_t k = 0; k < digestSize; ++k) b ^= hash->Digest()[k];
    mask.push_back(static_cast<char>(b));
  }
  return format.Encode(mask.data(), ByteLength(mask));
}

rtl::AnsiString TCryptHash::KDFx(std::string_view data, std::string_view seed, int32_t maskSize,
                                 uint32_t index, const TCryptFormat& format) const {
  return KDFx(data.data(), ByteLength(data), seed.data(), ByteLength(seed), maskSize, index, format);
}

rtl::AnsiString TCryptHash::MGF1(const void* data, int32_t dataSize, int32_t maskSize,
                                 const TCryptFormat& format) const {
  // The null seed is not read, as Calc returns at size 0, leaving data followed by the counter.
  return KDF2(data, dataSize, nullptr, 0, maskSize, format);
}

rtl::AnsiString TCryptHash::MGF1(std::string_view data, int32_t maskSize,
                                 const TCryptFormat& format) const {
  return KDF2(data, {}, maskSize, format);
}

rtl::AnsiString TCryptHash::MGFx(const void* data, int32_t dataSize, int32_t maskSize,
                                 uint32_t index, const TCryptFormat& format) const {
  // The empty seed still adds its four zero length bytes to each hash.
  return KDFx(data, dataSize, nullptr, 0, maskSize, index, format);
}

rtl::AnsiString TCryptHash::MGFx(std::string_view data, int32_t maskSize, uint32_t index,
                                 const TCryptFormat& format) const {
  return KDFx(data, {}, maskSize, index, format);
}

}  // namespace adl
