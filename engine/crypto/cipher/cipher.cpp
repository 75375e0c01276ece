/*
 * Turns a derived cipher's block function into the coding of buffers, strings, streams and files.
 * Init wipes the working memory, has SetupKey build the schedule and fills V and F; Encode and
 * Decode pass CheckState and meet in Code, which picks the routine for the current mode; Done
 * leaves the encrypted final feedback in K for CalcMAC. F and FBufferIndex carry the chain from
 * call to call, while K is scratch or keystream. DecodeBlock serves CTSx, CBCx and ECBx; the other
 * modes decode with EncodeBlock too.
 */
#include "engine/crypto/cipher/cipher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/crypto/base/messages.h"
#include "engine/crypto/base/stream_chunks.h"
#include "rtl/file/file_handle.h"
#include "rtl/text/format.h"
#include "rtl/stream/file_stream.h"

namespace adl {

ADL_DEFINE_CRYPT_CLASS(TCryptCipher, TCryptObject)

TCryptCipher::TCryptCipher() : TCryptCipher(Context()) {}

// The own area starts at the next multiple of four after the three registers. For BufferSize 8 and
// UserSize 256 it begins at byte 24 and the allocation is 280 bytes, or 536 with UserSave.
TCryptCipher::TCryptCipher(const TCipherContext& context)
    : FBlockSize(context.BlockSize),
      FBufferSize(context.BufferSize),
      FUserSize(context.UserSize) {
  // V, F and K, then the own area (and its saved copy) on word boundaries so
  // that key schedules can be held as 32-bit words.
  const int32_t userOffset = (3 * FBufferSize + 3) / 4 * 4;
  const int32_t userWords = (FUserSize + 3) / 4;
  FDataSize = userOffset + 4 * userWords * (context.UserSave ? 2 : 1);
  FData = std::make_unique<uint32_t[]>(static_cast<std::size_t>(FDataSize / 4));
  auto* bytes = reinterpret_cast<uint8_t*>(FData.get());
  FVector = bytes;
  FFeedback = bytes + FBufferSize;
  FBuffer = bytes + 2 * FBufferSize;
  FUser = FData.get() + userOffset / 4;
  if (context.UserSave) FUserSave = FUser + userWords;
  Protect();
}

// FData is released after this body, so schedule and registers are overwritten first. Derived
// members are already gone, hence the call bound to this class.
TCryptCipher::~TCryptCipher() { TCryptCipher::Protect(); }

void TCryptCipher::SetupKey(const uint8_t*, int32_t) {}
void TCryptCipher::EncodeBlock(const uint8_t*, uint8_t*, int32_t) {}
void TCryptCipher::DecodeBlock(const uint8_t*, uint8_t*, int32_t) {}

// The state falls back to csNew, which CheckState refuses. FMode is kept, so a mode chosen before
// Init still holds after it.
void TCryptCipher::Protect() {
  FState = csNew;
  FBufferIndex = 0;
  WipeBuffer(FData.get(), FDataSize);
}

void TCryptCipher::SaveUser() {
  if (FUserSave) std::memcpy(FUserSave, FUser, static_cast<std::size_t>(FUserSize));
}

void TCryptCipher::RestoreUser() {
  if (FUserSave) std::memcpy(FUser, FUserSave, static_cast<std::size_t>(FUserSize));
}

// Order matters: Protect clears the old schedule, SetupKey fills the own area, and SaveUser copies
// it before a coded block could change it. Since Protect runs first, key and iVector must not
// point into this object's working memory, for instance at InitVector().
void TCryptCipher::Init(const void* key, int32_t size, const void* iVector, int32_t iVectorSize,
                        uint8_t iFiller) {
  const auto b = static_cast<std::size_t>(FBufferSize);
  Protect();
  SetupKey(static_cast<const uint8_t*>(key), size);
  SaveUser();
  std::memset(FVector, iFiller, b);
  // Encoding the filler may change the own area, hence the restore; the other branch codes no
  // block. With 8-byte blocks, a 3-byte init vector is followed by 5 filler bytes, and a 12-byte
  // one gives its first 8.
  if (iVectorSize <= 0) {
    EncodeBlock(FVector, FVector, FBufferSize);
    RestoreUser();
  } else {
    // The vector holds one block; a longer init vector contributes its first block.
    std::memcpy(FVector, iVector, std::min(b, static_cast<std::size_t>(iVectorSize)));
  }
  std::memcpy(FFeedback, FVector, b);
  FState = csInitialized;
}

void TCryptCipher::Init(const rtl::AnsiString& key, const rtl::AnsiString& iVector,
                        uint8_t iFiller) {
  Init(key.data(), static_cast<int32_t>(key.size()), iVector.data(),
       static_cast<int32_t>(iVector.size()), iFiller);
}

// A repeated call returns at once, which keeps K, and so the MAC, as the first call left it. K has
// to be computed before F is overwritten with V, and the own area is restored last because
// EncodeBlock may alter it.
void TCryptCipher::Done() {
  if (FState == csDone) return;
  FState = csDone;
  FBufferIndex = 0;
  EncodeBlock(FFeedback, FBuffer, FBufferSize);
  std::memcpy(FFeedback, FVector, static_cast<std::size_t>(FBufferSize));
  RestoreUser();
}

// Done comes before the mode check, so the message is closed even when this throws. CodeECB does
// not advance F, so in that mode K would say nothing about the data.
rtl::AnsiString TCryptCipher::CalcMAC(const TCryptFormat& format) {
  Done();
  if (FMode == cmECBx) throw ECryptException(std::u16string(cryptmsg::SCipherInvalidMACMode));
  return format.Encode(FBuffer, FBufferSize);
}

// Done is not called here, so the chaining state carries over into the next call; call Done or
// Init first to begin a separate message.
rtl::AnsiString TCryptCipher::EncodeBinary(std::string_view source, const TCryptFormat& format) {
  rtl::AnsiString data(source);
  Encode(data.data(), data.data(), static_cast<int32_t>(data.size()));
  return format.Encode(data.data(), static_cast<int32_t>(data.size()));
}

rtl::AnsiString TCryptCipher::DecodeBinary(std::string_view source, const TCryptFormat& format) {
  rtl::AnsiString data = format.Decode(source.data(), static_cast<int32_t>(source.size()));
  Decode(data.data(), data.data(), static_cast<int32_t>(data.size()));
  return data;
}

// Pieces are coded in place and then written to dest. Their length is fitted to FBlockSize because
// CTSx and CBCx take a piece that ends inside a block as the end of the message and refuse what
// follows.
void TCryptCipher::CodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                              ICryptProgress* progress, bool decode) {
  if (dataSize < 0) dataSize = source.Size() - source.Position();
  CodeStreamChunks(source, dataSize, StreamChunkLength(CipherStreamBufferSize, FBlockSize),
                   progress, [&](uint8_t* data, int32_t size) {
                     if (decode) {
                       Decode(data, data, size);
                     } else {
                       Encode(data, data, size);
                     }
                     dest.WriteBuffer(data, size);
                   });
}

void TCryptCipher::EncodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                                ICryptProgress* progress) {
  CodeStream(source, dest, dataSize, progress, false);
}

void TCryptCipher::DecodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                                ICryptProgress* progress) {
  CodeStream(source, dest, dataSize, progress, true);
}

void TCryptCipher::CodeFile(std::u16string_view source, std::u16string_view dest,
                            ICryptProgress* progress, bool decode) {
  rtl::TFileStream in(source, rtl::fmOpenRead | rtl::fmShareDenyNone);
  rtl::TFileStream out(dest, rtl::fmCreate);
  CodeStream(in, out, in.Size(), progress, decode);
}

void TCryptCipher::EncodeFile(std::u16string_view source, std::u16string_view dest,
                              ICryptProgress* progress) {
  CodeFile(source, dest, progress, false);
}

void TCryptCipher::DecodeFile(std::u16string_view source, std::u16string_view dest,
                              ICryptProgress* progress) {
  CodeFile(source, dest, progress, true);
}

// F and FBufferIndex mean different things in different modes, so a message in progress is
// finished first. Setting the current mode again leaves the message undisturbed.
void TCryptCipher::SetMode(TCipherMode value) {
  if (value == FMode) return;
  if (FState == csEncode || FState == csDecode || FState == csPadded) Done();
  FMode = value;
}

// A message may begin after Init or Done; otherwise the call must match the direction under way.
// With FState at csEncode, Decode raises SCipherInvalidState, as does either call in csNew.
void TCryptCipher::CheckState(TCipherState allowed) {
  if (FState == csInitialized || FState == csDone || FState == allowed) return;
  if (FState == csPadded) throw ECryptException(std::u16string(cryptmsg::SCipherAlreadyPadded));
  throw ECryptException(std::u16string(cryptmsg::SCipherInvalidState));
}

// K := E(F), F shifted left by one byte (its last byte keeps its old value);
// returns K[0]. The step of the three byte-wise modes.
uint8_t TCryptCipher::ShiftKeyByte() {
  EncodeBlock(FFeedback, FBuffer, FBufferSize);
  // The ranges overlap, so memcpy would not do. The last byte stays because cmCFS8 xors the
  // ciphertext into it; the other two modes overwrite it.
  std::memmove(FFeedback, FFeedback + 1, static_cast<std::size_t>(FBufferSize - 1));
  return FBuffer[0];
}

// The byte-wise modes; c is the ciphertext byte, which feeds back in CFB8
// and CFS8.
void TCryptCipher::CodeBytes(TCipherMode mode, const uint8_t* s, uint8_t* t, int32_t n,
                             bool decode) {
  uint8_t& last = FFeedback[FBufferSize - 1];
  for (int32_t j = 0; j < n; ++j) {
    const uint8_t k = ShiftKeyByte();
    const uint8_t in = s[j];
    const auto out = static_cast<uint8_t>(in ^ k);
    const uint8_t c = decode ? in : out;
    switch (mode) {
      case cmCFB8: last = c; break;
      case cmOFB8: last = k; break;
      default: last ^= c; break;  // cmCFS8
    }
    t[j] = out;
  }
}

// Whole blocks of CTSx (F accumulates the ciphertext) or CBCx (F is the
// previous ciphertext block); returns the number of bytes done.
int32_t TCryptCipher::EncodeBlockChain(const uint8_t* s, uint8_t* t, int32_t n) {
  // With 8-byte blocks and n = 20, two blocks are done and 16 is returned; the caller codes the
  // last 4 bytes.
  const int32_t b = FBufferSize;
  int32_t i = 0;
  for (; i + b <= n; i += b) {
    XorBuffers(s + i, FFeedback, b, t + i);
    EncodeBlock(t + i, t + i, b);
    if (FMode == cmCTSx) {
      // F becomes the starting feedback xored with the ciphertext blocks so far.
      XorBuffers(FFeedback, t + i, b, FFeedback);
    } else {
      std::memcpy(FFeedback, t + i, static_cast<std::size_t>(b));
    }
  }
  return i;
}

int32_t TCryptCipher::DecodeBlockChain(const uint8_t* s, uint8_t* t, int32_t n) {
  const int32_t b = FBufferSize;
  int32_t i = 0;
  for (; i + b <= n; i += b) {
    // The next feedback, taken before an in-place decode overwrites the source.
    if (FMode == cmCTSx) {
      XorBuffers(s + i, FFeedback, b, FBuffer);
    } else {
      std::memcpy(FBuffer, s + i, static_cast<std::size_t>(b));
    }
    DecodeBlock(s + i, t + i, b);
    // The plaintext needs the old F, so F takes the value saved in K after this step.
    XorBuffers(t + i, FFeedback, b, t + i);
    std::memcpy(FFeedback, FBuffer, static_cast<std::size_t>(b));
  }
  return i;
}

// CFBx, OFBx and CFSx: a keystream block at a time, continuing a partial
// block left by the previous call (FBufferIndex bytes of it already used).
// nextBlock() makes the next keystream block; op(position, in) returns the
// output byte and updates the feedback.
template <class NextBlock, class ByteOp>
void TCryptCipher::CodeBlockStream(const uint8_t* s, uint8_t* t, int32_t n, NextBlock nextBlock,
                                   ByteOp op) {
  // With b = 8, a call of 5 bytes leaves FBufferIndex at 5. A following call of 6 uses positions 5
  // to 7 for its first 3 bytes, then makes a new block, uses positions 0 to 2 and leaves 3.
  // Splitting the data into calls therefore does not change the output.
  const int32_t b = FBufferSize;
  int32_t i = 0;
  if (const int32_t p = FBufferIndex; p > 0) {
    const int32_t m = std::min(b - p, n);
    for (; i < m; ++i) t[i] = op(p + i, s[i]);
    if (p + m < b) {
      FBufferIndex = p + m;
      return;
    }
    FBufferIndex = 0;
  }
  while (i < n) {
    nextBlock();
    const int32_t r = std::min(b, n - i);
    for (int32_t j = 0; j < r; ++j) t[i + j] = op(j, s[i + j]);
    i += r;
    // This equals b after a full block; the next call then gets m = 0, resets the index and makes
    // a fresh block.
    FBufferIndex = r;
  }
}

void TCryptCipher::CodeECB(const uint8_t* s, uint8_t* t, int32_t n, bool decode) {
  const auto block = [&](const uint8_t* in, uint8_t* out, int32_t size) {
    decode ? DecodeBlock(in, out, size) : EncodeBlock(in, out, size);
  };
  const TCipherState done = decode ? csDecode : csEncode;
  if (FBlockSize == 1) {
    block(s, t, n);
    FState = done;
    return;
  }
  const int32_t b = FBufferSize;
  // BufferSize may be a multiple of BlockSize: with 16 and 4, 24 bytes leave a rest of 8, which
  // passes, while 26 leave 10 and are refused.
  const int32_t whole = n - n % b;
  const int32_t rest = n - whole;
  // Refused before anything is transformed, so a failed call leaves the
  // buffer as it was.
  if (rest % FBlockSize != 0) {
    FState = csPadded;
    throw ECryptException(rtl::Format(cryptmsg::SCipherMessageLength,
                                      {std::to_string(static_cast<int>(cmECBx)), FBlockSize}));
  }
  for (int32_t i = 0; i < whole; i += b) block(s + i, t + i, b);
  if (rest > 0) {
    block(s + whole, t + whole, rest);
    FState = done;
  }
}

void TCryptCipher::Encode(const void* source, void* dest, int32_t dataSize) {
  CheckState(csEncode);
  Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), std::max(dataSize, 0),
       false);
}

void TCryptCipher::Decode(const void* source, void* dest, int32_t dataSize) {
  CheckState(csDecode);
  Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), std::max(dataSize, 0),
       true);
}

void TCryptCipher::Code(const uint8_t* s, uint8_t* t, int32_t n, bool decode) {
  if (FBufferSize == 0) return;  // the base class: no block to work with
  const TCipherState coded = decode ? csDecode : csEncode;
  uint8_t* f = FFeedback;
  uint8_t* k = FBuffer;
  const auto keyFromFeedback = [this] { EncodeBlock(FFeedback, FBuffer, FBufferSize); };
  switch (FMode) {
    case cmCTSx:
    case cmCBCx: {
      const int32_t i = decode ? DecodeBlockChain(s, t, n) : EncodeBlockChain(s, t, n);
      FState = coded;
      // The tail is coded byte-wise, so output and input have the same length: 20 bytes with
      // 8-byte blocks give 16 chained and 4 by CFS8 or CFB8. F has then been shifted by single
      // bytes, so csPadded bars more data until Done or Init.
      if (i < n) {
        CodeBytes(FMode == cmCTSx ? cmCFS8 : cmCFB8, s + i, t + i, n - i, decode);
        FState = csPadded;
      }
      break;
    }
    case cmCFB8:
    case cmOFB8:
    case cmCFS8:
      CodeBytes(FMode, s, t, n, decode);
      FState = coded;
      break;
    case cmCFBx:
      FState = coded;
      CodeBlockStream(s, t, n, keyFromFeedback, [f, k, decode](int32_t p, uint8_t in) {
        const auto out = static_cast<uint8_t>(in ^ k[p]);
        f[p] = decode ? in : out;
        return out;
      });
      break;
    case cmOFBx:
      FState = coded;
      // F itself is the keystream and does not depend on the data, so encoding and decoding are
      // the same operation.
      CodeBlockStream(s, t, n, [this] { EncodeBlock(FFeedback, FFeedback, FBufferSize); },
                      [f](int32_t p, uint8_t in) { return static_cast<uint8_t>(in ^ f[p]); });
      break;
    case cmCFSx:
      FState = coded;
      CodeBlockStream(s, t, n, keyFromFeedback, [f, k, decode](int32_t p, uint8_t in) {
        const auto out = static_cast<uint8_t>(in ^ k[p]);
        f[p] ^= decode ? in : out;
        return out;
      });
      break;
    case cmECBx:
      CodeECB(s, t, n, decode);
      break;
  }
}

}  // namespace adl
