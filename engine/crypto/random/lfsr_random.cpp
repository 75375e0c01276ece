// TRandom_LFSR: see random/lfsr_random.h. Each step takes the register byte under
// the pointer as output, replaces it with the low byte of its table entry and
// folds the high byte into the byte before it.
#include "engine/crypto/random/lfsr_random.h"

#include <cstring>

#include "rtl/text/code_page.h"
#include "rtl/base/byte_io.h"

namespace adl {
namespace {

// Each Bits value is a multiple of 8 and the largest, 2032, takes 254 bytes, so a register fits
// the 256-byte FRegister. Tap is stored bit-reversed to the form SetSize multiplies with.
struct TRegisterSize {
  int32_t Bits;
  uint8_t Tap;
};

// Ascending, as searched.
constexpr TRegisterSize KSizes[] = {
    {32, 0xF5},  {40, 0x9C},  {48, 0xED},  {56, 0xA9},   {64, 0xD8},   {72, 0xFA},  {80, 0xF5},
    {96, 0xBB},  {120, 0xE7}, {128, 0xE1}, {144, 0xA9},  {152, 0xB2},  {160, 0xB4}, {176, 0xBD},
    {200, 0xB4}, {216, 0xD1}, {304, 0xFC}, {320, 0xD8},  {336, 0xC9},  {352, 0xBD}, {400, 0xB4},
    {408, 0xFA}, {440, 0xD8}, {480, 0xBB}, {488, 0xD8},  {504, 0xFA},  {536, 0x95}, {672, 0xF6},
    {712, 0x9C}, {728, 0xB8}, {824, 0xFC}, {1128, 0xD1}, {1232, 0xF3}, {2032, 0xA3}};
constexpr int32_t KDefaultBits = 128;
constexpr std::size_t KRegisterBytes = 256;

// Keeps the last row not above value: 100 passes 32 to 96 and returns the 96-bit row, and anything
// above 2032 gets the 2032-bit one.
const TRegisterSize& SelectSize(int32_t value) {
  // Below the smallest register (and for no size at all) the default serves.
  if (value < KSizes[0].Bits) value = KDefaultBits;
  const TRegisterSize* chosen = &KSizes[0];
  for (const TRegisterSize& row : KSizes) {
    if (row.Bits <= value) chosen = &row;
  }
  return *chosen;
}

// Moves the lowest bit of b to the top of r in eight shifts: 0xF5 becomes 0xAF.
uint8_t ReverseByte(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i, b >>= 1) r = static_cast<uint8_t>(r << 1 | (b & 1));
  return r;
}

}  // namespace

TRandom_LFSR::TRandom_LFSR(rtl::AnsiString password, int32_t size, bool randomize,
                           std::shared_ptr<TProtection> protection)
    : TRandom(TUnseeded{}, std::move(password), std::move(protection)) {
  Start(size, randomize);
}

TRandom_LFSR::~TRandom_LFSR() { rtl::SecureZero(FRegister, sizeof FRegister); }

std::string_view TRandom_LFSR::ClassName() const { return "TRandom_LFSR"; }

void TRandom_LFSR::SetSize(int32_t value) {
  if (value < 1) value = KDefaultBits;
  // FSize holds the rounded size, so after a request for 100 only 96 counts as unchanged.
  if (FSize == value) return;
  const TRegisterSize& row = SelectSize(value);
  FSize = row.Bits;
  FLast = row.Bits / 8 - 1;
  // Entry i: the carry-less product of i and the bit-reversed tap.
  const uint8_t tap = ReverseByte(row.Tap);
  // Shift-and-XOR from the top bit of i; a product has at most 15 bits and fits the entry. For 32
  // bits the tap is 0xAF, so entry 3 is 0x15E ^ 0xAF = 0x1F1.
  for (int i = 0; i < 256; ++i) {
    uint16_t entry = 0;
    for (int bit = 7; bit >= 0; --bit) {
      entry = static_cast<uint16_t>(entry << 1);
      if (i >> bit & 1) entry ^= tap;
    }
    FTable[i] = entry;
  }
  Seed(nullptr, 0);
}

// Given bytes or zeros replace the whole register, while a negative size mixes the time and FCount
// into what it holds. All three ways then go through the basic seed and Scramble, so without a
// buffer and with size 0 the basic seed alone decides the state.
void TRandom_LFSR::Seed(const void* buffer, int32_t size) {
  FPtr = 0;
  if (buffer != nullptr && size > 0) {
    std::memset(FRegister, 0, sizeof FRegister);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const int32_t length = FSize / 8;
    for (int32_t i = 0; i < size; ++i) {
      // Bytes beyond the register wrap round and add modulo 256: with 128 bits, byte 16 is added
      // to FRegister[0].
      FRegister[i % length] = static_cast<uint8_t>(FRegister[i % length] + bytes[i]);
    }
  } else if (size < 0) {
    LcgMixBuffer(TimeSeed() + FCount + 1, FRegister, sizeof FRegister);
  } else {
    std::memset(FRegister, 0, sizeof FRegister);
  }
  LcgMixBuffer(FBasicSeed, FRegister, sizeof FRegister);
  Scramble(FRegister, sizeof FRegister);
}

void TRandom_LFSR::Buffer(void* buffer, int32_t size) {
  if (size <= 0) return;
  auto* out = static_cast<uint8_t*>(buffer);
  const int32_t length = FLast + 1;
  for (int32_t k = size - 1; k >= 0; --k) {
    const uint8_t x = FRegister[FPtr];
    out[k] = x;
    const uint16_t t = FTable[x];
    FRegister[FPtr] = static_cast<uint8_t>(t);
    // Adding length before the subtraction keeps the index from going negative: in a 4-byte
    // register position 0 folds into position 3. With entry 0x1F1 the current byte becomes 0xF1
    // and the one before it is XORed with 0x01.
    FRegister[(FPtr + length - 1) % length] ^= static_cast<uint8_t>(t >> 8);
    FPtr = (FPtr + 1) % length;
  }
  Scramble(buffer, size);
  FCount += static_cast<uint32_t>(size);
}

std::size_t TRandom_LFSR::StateFieldsSize() const { return KRegisterBytes + 16; }

// 256 register bytes and four 4-byte fields make the 272 bytes of StateFieldsSize. ApplyState
// reads them in this same order.
void TRandom_LFSR::WriteStateFields(std::span<uint8_t> fields) const {
  rtl::TByteWriter writer(fields);
  writer.WriteBytes({FRegister, KRegisterBytes});
  writer.Write<uint32_t>(FBasicSeed);
  writer.Write<uint32_t>(FCount);
  writer.Write<int32_t>(FPtr);
  writer.Write<int32_t>(FLast);
}

bool TRandom_LFSR::ApplyState(int32_t size, std::span<const uint8_t> fields) {
  if (fields.size() != StateFieldsSize()) return false;
  rtl::TByteReader reader(fields);
  const std::span<const uint8_t> registerBytes = reader.ReadSpan(KRegisterBytes);
  const auto basicSeed = reader.Read<uint32_t>();
  const auto count = reader.Read<uint32_t>();
  const auto ptr = reader.Read<int32_t>();
  const auto last = reader.Read<int32_t>();
  // The position and length must fit the register the size selects.
  if (last != SelectSize(size).Bits / 8 - 1 || ptr < 0 || ptr > last) return false;
  // SetSize may reseed the register and reset FPtr, so the saved fields must be stored after it.
  // The checks above come first, so a refused state changes nothing.
  SetSize(size);
  std::memcpy(FRegister, registerBytes.data(), KRegisterBytes);
  FBasicSeed = basicSeed;
  FCount = count;
  FPtr = ptr;
  FLast = last;
  return true;
}

}  // namespace adl
