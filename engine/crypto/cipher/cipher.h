// TCryptCipher: the base of every block cipher of the library.
//
// It owns the cipher's working memory (starting vector V, feedback register
// F, scratch block K and the cipher's own area holding its key schedule, all
// in one allocation made at creation), the life cycle of a message
// (Init, Encode or Decode, Done) and the nine modes that turn the block
// function into a byte-oriented transform of a whole buffer. The bytes each
// mode produces are part of the stored format of encrypted databases.
// A cipher object is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/format/format.h"
#include "engine/crypto/base/object.h"
#include "engine/crypto/base/progress.h"
#include "engine/crypto/base/utils.h"
#include "rtl/text/code_page.h"
#include "rtl/stream/stream.h"

namespace adl {

enum TCipherState : uint8_t { csNew, csInitialized, csEncode, csDecode, csPadded, csDone };

enum TCipherMode : uint8_t {
  cmCTSx, cmCBCx, cmCFB8, cmCFBx, cmOFB8, cmOFBx, cmCFS8, cmCFSx, cmECBx
};

// The chunk length of the stream operations, rounded up to whole blocks;
// a value below 1 means 8192. Process-wide, read without a lock.
inline std::atomic<int32_t> CipherStreamBufferSize{8192};

struct TCipherContext {
  int32_t KeySize = 0;     // the key length the cipher is designed for (informative)
  int32_t BlockSize = 0;   // ECBx messages must be a multiple of it
  int32_t BufferSize = 0;  // length of V, F and K
  int32_t UserSize = 0;    // length of the cipher's own area
  bool UserSave = false;   // keep a copy of the own area to restore after each message
};

class TCryptCipher : public TCryptObject {
  ADL_CRYPT_CLASS
public:
  // The base has no block function and a context of all zeros.
  TCryptCipher();
  ~TCryptCipher() override;

  static TCipherContext Context() { return {}; }

  // Keys the cipher and sets the starting vector: without an init vector V is
  // the block of filler bytes encrypted once with the new key; with one, V is
  // the filler block whose first bytes are replaced by at most one block of
  // the init vector.
  void Init(const void* key, int32_t size, const void* iVector, int32_t iVectorSize,
            uint8_t iFiller = 0xFF);
  void Init(const rtl::AnsiString& key, const rtl::AnsiString& iVector = {},
            uint8_t iFiller = 0xFF);
  // Transform dataSize bytes in the current mode; source and dest may be the
  // same buffer.
  void Encode(const void* source, void* dest, int32_t dataSize);
  void Decode(const void* source, void* dest, int32_t dataSize);
  // Finishes the message: K := E(F), F returns to V; the cipher can start a
  // new message with the same key and vector.
  void Done();
  // Wipes the whole working area; state csNew.
  virtual void Protect();

  // Done, then the scratch block K (the encryption of the final feedback) in
  // the format; ECBx has no MAC and raises ECryptException.
  rtl::AnsiString CalcMAC(const TCryptFormat& format = TFormat_Copy());
  // The source encoded (decoded) as one message, passed through the format
  // (the format's decoding of the source, then decoded).
  rtl::AnsiString EncodeBinary(std::string_view source, const TCryptFormat& format = TFormat_Copy());
  rtl::AnsiString DecodeBinary(std::string_view source, const TCryptFormat& format = TFormat_Copy());

  // dataSize bytes from source's position (a negative size: up to its end)
  // coded in chunks into dest, exactly as one Encode (Decode) call over them
  // would; progress, when given, hears of each chunk and of the end. The
  // chunk buffer is wiped, also when a read or write fails.
  void EncodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                    ICryptProgress* progress = nullptr);
  void DecodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                    ICryptProgress* progress = nullptr);
  // The whole source file (opened for reading, shared) into dest (created).
  void EncodeFile(std::u16string_view source, std::u16string_view dest,
                  ICryptProgress* progress = nullptr);
  void DecodeFile(std::u16string_view source, std::u16string_view dest,
                  ICryptProgress* progress = nullptr);

  TCipherMode Mode() const { return FMode; }
  void SetMode(TCipherMode value);
  TCipherState State() const { return FState; }
  const uint8_t* InitVector() const { return FVector; }
  int32_t InitVectorSize() const { return FBufferSize; }
  const uint8_t* Feedback() const { return FFeedback; }

protected:
  explicit TCryptCipher(const TCipherContext& context);

  // The key schedule into the own area, and one block each way; empty in
  // the base.
  virtual void SetupKey(const uint8_t* key, int32_t size);
  virtual void EncodeBlock(const uint8_t* source, uint8_t* dest, int32_t size);
  virtual void DecodeBlock(const uint8_t* source, uint8_t* dest, int32_t size);

  // The cipher's own area (its key schedule): UserSize bytes, word aligned.
  uint32_t* User() const { return FUser; }
  int32_t UserSize() const { return FUserSize; }

private:
  void CheckState(TCipherState allowed);
  void SaveUser();
  void RestoreUser();
  uint8_t ShiftKeyByte();
  template <class NextBlock, class ByteOp>
  void CodeBlockStream(const uint8_t* s, uint8_t* t, int32_t n, NextBlock nextBlock, ByteOp op);
  int32_t EncodeBlockChain(const uint8_t* s, uint8_t* t, int32_t n);
  int32_t DecodeBlockChain(const uint8_t* s, uint8_t* t, int32_t n);
  void CodeBytes(TCipherMode mode, const uint8_t* s, uint8_t* t, int32_t n, bool decode);
  void CodeECB(const uint8_t* s, uint8_t* t, int32_t n, bool decode);
  void Code(const uint8_t* s, uint8_t* t, int32_t n, bool decode);
  void CodeStream(rtl::TStream& source, rtl::TStream& dest, int64_t dataSize,
                  ICryptProgress* progress, bool decode);
  void CodeFile(std::u16string_view source, std::u16string_view dest, ICryptProgress* progress,
                bool decode);

  TCipherState FState = csNew;
  TCipherMode FMode = cmCTSx;
  std::unique_ptr<uint32_t[]> FData;
  int32_t FDataSize = 0;
  int32_t FBlockSize = 0;
  int32_t FBufferSize = 0;
  int32_t FBufferIndex = 0;
  int32_t FUserSize = 0;
  uint8_t* FBuffer = nullptr;
  uint8_t* FVector = nullptr;
  uint8_t* FFeedback = nullptr;
  uint32_t* FUser = nullptr;
  uint32_t* FUserSave = nullptr;
};

}  // namespace adl
