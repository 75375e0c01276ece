// TRandom: the library's 32-bit linear congruential generator, the base of
// its random generators (TRandom_LFSR). A generator is seeded from a
// password, from the time or from its basic seed, produces bytes and
// integers, and saves its state as Base64 text checked by a 16-bit CRC.
// Used as a protection (base/protection.h) it xors data with its output.
//
// These generators are reproducible by design; key material never comes
// from them but from the OS generator (rtl::RandomBytes). A generator is used
// by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/crypto/base/protection.h"
#include "rtl/text/code_page.h"
#include "rtl/stream/stream.h"

namespace adl {

// For each byte b: seed := ((seed xor b) * 134775813 + 1) mod 2^32, and b
// becomes the top byte of seed. Returns the final seed; no buffer returns it
// unchanged.
uint32_t LcgMixBuffer(uint32_t seed, void* buffer, int32_t size);
// Milliseconds of the UTC time of day, xored with both halves of the
// high-resolution counter.
uint32_t TimeSeed();

class TRandom : public TProtection {
public:
  // Sets the size, then (for a size above 0) seeds from the time when
  // `randomize`, else from the password's bytes.
  TRandom(rtl::AnsiString password, int32_t size, bool randomize,
          std::shared_ptr<TProtection> protection = nullptr);
  ~TRandom() override;

  std::string_view ClassName() const override;

  uint32_t Count() const { return FCount; }
  int32_t Size() const { return FSize; }
  virtual void SetSize(int32_t value);
  uint32_t BasicSeed() const { return FBasicSeed; }
  void SetBasicSeed(uint32_t value) { FBasicSeed = value; }

  // The state as Base64 text; encoded by the chained protection when there is
  // one. Two saves of one state differ (a random salt leads the record).
  rtl::AnsiString State() const;
  // Raises ERandom "Invalid Random Data detected." (the generator unchanged)
  // for a state of another size or with a wrong check, "Random Data are
  // protected." for a protected state without a protection, and
  // EStringFormat for text that is not Base64.
  void SetState(const rtl::AnsiString& value);

  // The state framed for a stream: the short class name ("Random", "LFSR"),
  // the length of what follows the line break in four hexadecimal digits,
  // CR LF, and the state text with CR LF after every 64 characters.
  void SaveToStream(rtl::TStream& stream) const;
  // Reads that framing back and sets the state. Raises EAbort for another
  // class's name, ERandom "Invalid Random Data detected." for a length that
  // is not hexadecimal or runs past the stream's end, and what SetState
  // raises; the generator is unchanged on every failure.
  void LoadFromStream(rtl::TStream& stream);
  // The same into a created file, and from a file opened for reading, shared.
  void SaveToFile(std::u16string_view fileName) const;
  void LoadFromFile(std::u16string_view fileName);

  // size > 0: from the bytes; size < 0: from the time; else from the basic seed.
  virtual void Seed(const void* buffer, int32_t size);
  // Fills `size` bytes with output; nothing for size < 1.
  virtual void Buffer(void* buffer, int32_t size);
  // range 0: any value; range > 0: 0 to range; range < 0: range to -range.
  virtual int32_t Int(int32_t range);

  // Reseeds (from the password, or from the time for paWipe) around coding.
  void BeginCoding(TPAction action) override;
  void EndCoding(TPAction action) override;
  // xors the data with output in chunks of 4096 bytes when the action is one
  // of Actions (paCalc only draws the output); the chain codes the data
  // before (after, for paDecode).
  void CodeChunk(void* buffer, int32_t size, TPAction action) override;

protected:
  struct TUnseeded {};
  // Leaves sizing and seeding to the most derived constructor (Start), since
  // they dispatch to its overrides.
  TRandom(TUnseeded, rtl::AnsiString password, std::shared_ptr<TProtection> protection);
  void Start(int32_t size, bool randomize);

  // Passes bytes through the chained protection (paScramble), if any.
  void Scramble(void* data, int32_t size);

  // The state record's fields after the size: their length, their bytes, and
  // taking them back from a checked record. ApplyState returns false,
  // changing nothing, when the fields do not fit this generator.
  virtual std::size_t StateFieldsSize() const;
  virtual void WriteStateFields(std::span<uint8_t> fields) const;
  virtual bool ApplyState(int32_t size, std::span<const uint8_t> fields);

  uint32_t FRegister = 0;
  rtl::AnsiString FPassword;
  uint32_t FCount = 0;
  int32_t FSize = -1;
  uint32_t FBasicSeed;

private:
  void SeedFromPassword(TPAction action);
};

}  // namespace adl
