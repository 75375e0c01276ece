// TRandom_LFSR: the library's byte-wise linear feedback shift register
// generator, with registers of 32 to 2032 bits (the engine's random bytes
// used one of 2032 bits). Same interface as TRandom; see random/lcg_random.h.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/crypto/random/lcg_random.h"

namespace adl {

class TRandom_LFSR : public TRandom {
public:
  TRandom_LFSR(rtl::AnsiString password, int32_t size, bool randomize,
               std::shared_ptr<TProtection> protection = nullptr);
  ~TRandom_LFSR() override;

  std::string_view ClassName() const override;

  // The largest register of the size table not above `value` (128 bits for
  // values below 32, and for values below 1); rebuilds the table and seeds
  // from the basic seed. Nothing when the size already equals `value`.
  void SetSize(int32_t value) override;
  void Seed(const void* buffer, int32_t size) override;
  // Output is written from the end of the buffer towards its start.
  void Buffer(void* buffer, int32_t size) override;

protected:
  std::size_t StateFieldsSize() const override;
  void WriteStateFields(std::span<uint8_t> fields) const override;
  bool ApplyState(int32_t size, std::span<const uint8_t> fields) override;

private:
  int32_t FPtr = 0;   // current register position
  int32_t FLast = 0;  // register length in bytes - 1
  uint16_t FTable[256] = {};
  uint8_t FRegister[256] = {};  // the first FSize / 8 bytes form the register
};

}  // namespace adl
