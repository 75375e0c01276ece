// TRandom: see random/lcg_random.h.
#include "engine/crypto/random/lcg_random.h"

#include <algorithm>
#include <chrono>

#include "engine/crypto/hash/crc_tables.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/utils.h"
#include "engine/crypto/base/messages.h"
#include "engine/crypto/format/string_format.h"
#include "rtl/file/file_handle.h"
#include "rtl/base/byte_io.h"
#include "rtl/text/number_text.h"
#include "rtl/stream/file_stream.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// Any fixed value serves; saved states carry their own basic seed.
constexpr uint32_t KDefaultBasicSeed = 0x2F6A81C3;
constexpr int32_t KRandomChunkSize = 4096;
constexpr int32_t KStateFormat = 4196;  // Base64
constexpr uint16_t KStateFlags = 0x0100;
constexpr uint16_t KStateProtected = 0x0001;
// Salt (2) and size (4) before the fields; check (2) and flags (2) after them.
constexpr std::size_t KStateHead = 6;
constexpr std::size_t KStateTail = 4;

std::span<uint8_t> Bytes(rtl::AnsiString& s) {
  return {reinterpret_cast<uint8_t*>(s.data()), s.size()};
}

uint16_t StateCheck(const void* data, std::size_t size) {
  return static_cast<uint16_t>(~LibCRC16(0xFFFF, data, static_cast<int32_t>(size)));
}

[[noreturn]] void RaiseInvalidState() {
  throw ERandom(std::u16string(cryptmsg::SInvalidRandomData));
}

// "LFSR" for TRandom_LFSR, "Random" for TRandom: without the leading "T" and
// without everything up to and including the first "_".
std::string_view StreamName(std::string_view className) {
  if (className.starts_with('T')) className.remove_prefix(1);
  const std::size_t underscore = className.find('_');
  if (underscore != std::string_view::npos) className.remove_prefix(underscore + 1);
  return className;
}

constexpr int32_t KStateLineWidth = 64;
constexpr std::size_t KLengthDigits = 4;
constexpr int64_t KMaxFramedLength = 0xFFFF;

}  // namespace

uint32_t LcgMixBuffer(uint32_t seed, void* buffer, int32_t size) {
  if (buffer == nullptr) return seed;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < size; ++i) {
    seed = (seed ^ bytes[i]) * 134775813u + 1;
    bytes[i] = static_cast<uint8_t>(seed >> 24);
  }
  return seed;
}

uint32_t TimeSeed() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto sinceMidnight = now - floor<days>(now);
  const auto ms = static_cast<uint32_t>(duration_cast<milliseconds>(sinceMidnight).count());
  const auto counter = static_cast<uint64_t>(steady_clock::now().time_since_epoch().count());
  return ms ^ static_cast<uint32_t>(counter) ^ static_cast<uint32_t>(counter >> 32);
}

// --- construction ------------------------------------------------------------

TRandom::TRandom(TUnseeded, rtl::AnsiString password, std::shared_ptr<TProtection> protection)
    : TProtection(std::move(protection)),
      FPassword(std::move(password)),
      FBasicSeed(KDefaultBasicSeed) {}

TRandom::TRandom(rtl::AnsiString password, int32_t size, bool randomize,
                 std::shared_ptr<TProtection> protection)
    : TRandom(TUnseeded{}, std::move(password), std::move(protection)) {
  Start(size, randomize);
}

void TRandom::Start(int32_t size, bool randomize) {
  SetSize(size);
  if (size <= 0) return;
  if (randomize) {
    Seed(nullptr, -1);
  } else {
    Seed(FPassword.data(), static_cast<int32_t>(FPassword.size()));
  }
}

TRandom::~TRandom() {
  rtl::SecureZero(&FRegister, sizeof FRegister);
  rtl::WipeAnsiString(FPassword);
}

std::string_view TRandom::ClassName() const { return "TRandom"; }

void TRandom::SetSize(int32_t) { FSize = 32; }

// --- generating --------------------------------------------------------------

void TRandom::Scramble(void* data, int32_t size) {
  if (Protection()) Protection()->CodeBuffer(data, size, paScramble);
}

void TRandom::Seed(const void* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) {
    uint8_t reg[4] = {};
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (int32_t i = 0; i < size; ++i) reg[i % 4] = static_cast<uint8_t>(reg[i % 4] + bytes[i]);
    FRegister = rtl::ReadLE<uint32_t>(reg, 0);
  } else if (size < 0) {
    FRegister = TimeSeed() + FCount + 1;
  } else {
    FRegister = FBasicSeed;
  }
  uint8_t reg[4];
  rtl::WriteLE(std::span<uint8_t>(reg), 0, FRegister);
  Scramble(reg, 4);
  FRegister = rtl::ReadLE<uint32_t>(reg, 0);
}

void TRandom::Buffer(void* buffer, int32_t size) {
  if (size < 1) return;
  std::fill_n(static_cast<uint8_t*>(buffer), size, 0);
  FRegister = LcgMixBuffer(FRegister, buffer, size);
  FCount += static_cast<uint32_t>(size);
  Scramble(buffer, size);
}

int32_t TRandom::Int(int32_t range) {
  uint8_t bytes[4];
  Buffer(bytes, 4);
  // In 64 bits: -v and range + 1 cannot overflow there, so the result always
  // lies within the range (the smallest 32-bit value has no 32-bit negation).
  int64_t v = rtl::ReadLE<int32_t>(bytes, 0);
  if (range == 0 || v == 0) return static_cast<int32_t>(v);
  int64_t r = range;
  if (r >= 0 && v < 0) v = -v;
  if (r < 0) r = -r;
  v %= r + 1;
  FCount += 4;
  return static_cast<int32_t>(v);
}

// --- coding as a protection --------------------------------------------------

void TRandom::SeedFromPassword(TPAction action) {
  if (action == paWipe) {
    Seed(nullptr, -1);
  } else {
    Seed(FPassword.data(), static_cast<int32_t>(FPassword.size()));
  }
}

void TRandom::BeginCoding(TPAction action) {
  SeedFromPassword(action);
  TProtection::BeginCoding(action);
}

void TRandom::EndCoding(TPAction action) {
  TProtection::EndCoding(action);
  SeedFromPassword(action);
}

void TRandom::CodeChunk(void* buffer, int32_t size, TPAction action) {
  if (action != paDecode) TProtection::CodeChunk(buffer, size, action);
  if (Actions().test(action)) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint8_t output[KRandomChunkSize];
    for (int32_t pos = 0; pos < size; pos += KRandomChunkSize) {
      const int32_t n = std::min(KRandomChunkSize, size - pos);
      Buffer(output, n);
      if (action != paCalc) XorBuffers(bytes + pos, output, n, bytes + pos);
    }
    WipeBuffer(output, KRandomChunkSize);
  }
  if (action == paDecode) TProtection::CodeChunk(buffer, size, action);
}

// --- state -------------------------------------------------------------------

std::size_t TRandom::StateFieldsSize() const { return 12; }

void TRandom::WriteStateFields(std::span<uint8_t> fields) const {
  rtl::TByteWriter writer(fields);
  writer.Write<uint32_t>(FBasicSeed);
  writer.Write<uint32_t>(FCount);
  writer.Write<uint32_t>(FRegister);
}

bool TRandom::ApplyState(int32_t size, std::span<const uint8_t> fields) {
  if (fields.size() != StateFieldsSize()) return false;
  SetSize(size);
  rtl::TByteReader reader(fields);
  FBasicSeed = reader.Read<uint32_t>();
  FCount = reader.Read<uint32_t>();
  FRegister = reader.Read<uint32_t>();
  return true;
}

rtl::AnsiString TRandom::State() const {
  const std::size_t fieldsSize = StateFieldsSize();
  rtl::AnsiString record(KStateHead + fieldsSize + KStateTail, '\0');
  TBinaryWiper wipe(record);
  const std::span<uint8_t> bytes = Bytes(record);
  rtl::RandomBytes(bytes.data(), 2);  // the salt
  rtl::WriteLE(bytes, 2, FSize);
  WriteStateFields(bytes.subspan(KStateHead, fieldsSize));
  const std::size_t checkAt = KStateHead + fieldsSize;
  rtl::WriteLE(bytes, checkAt, StateCheck(bytes.data(), checkAt));
  uint16_t flags = KStateFlags;
  if (Protection()) {
    Protection()->CodeBytes(bytes.data(), static_cast<int32_t>(checkAt + 2), paEncode);
    flags |= KStateProtected;
  }
  rtl::WriteLE(bytes, checkAt + 2, flags);
  return BinaryToTextFormat(bytes.data(), static_cast<int32_t>(bytes.size()), KStateFormat);
}

void TRandom::SetState(const rtl::AnsiString& value) {
  rtl::AnsiString record =
      TextFormatToBinary(value.data(), static_cast<int32_t>(value.size()), KStateFormat);
  TBinaryWiper wipe(record);
  if (record.size() < KStateHead + KStateTail) RaiseInvalidState();
  const std::span<uint8_t> bytes = Bytes(record);
  const std::size_t body = bytes.size() - 2;
  const auto flags = rtl::ReadLE<uint16_t>(bytes, body);
  if ((flags >> 8) != 1) RaiseInvalidState();
  if (flags & KStateProtected) {
    if (!Protection()) throw ERandom(std::u16string(cryptmsg::SRandomDataProtected));
    Protection()->CodeBytes(bytes.data(), static_cast<int32_t>(body), paDecode);
  }
  const std::size_t checkAt = body - 2;
  if (rtl::ReadLE<uint16_t>(bytes, checkAt) != StateCheck(bytes.data(), checkAt)) {
    RaiseInvalidState();
  }
  const auto size = rtl::ReadLE<int32_t>(bytes, 2);
  if (!ApplyState(size, bytes.subspan(KStateHead, checkAt - KStateHead))) RaiseInvalidState();
}

// --- streams and files -------------------------------------------------------

void TRandom::SaveToStream(rtl::TStream& stream) const {
  rtl::AnsiString text = InsertLineBreaks(State(), KStateLineWidth);
  TBinaryWiper wipe(text);
  if (static_cast<int64_t>(text.size()) > KMaxFramedLength) rtl::RaiseRangeError();
  const rtl::AnsiString head =
      rtl::AnsiString(StreamName(ClassName())) +
      rtl::WideToAnsi(rtl::IntToHex(static_cast<uint16_t>(text.size()), KLengthDigits)) + "\r\n";
  stream.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TRandom::LoadFromStream(rtl::TStream& stream) {
  const std::string_view name = StreamName(ClassName());
  rtl::AnsiString read(name.size(), '\0');
  if (stream.Read(read.data(), static_cast<int64_t>(read.size())) !=
          static_cast<int64_t>(read.size()) ||
      read != name) {
    throw rtl::EAbort(u"");
  }
  // Four hexadecimal digits and the line break; the length is checked
  // against what the stream holds before anything is read into memory.
  char lengthField[KLengthDigits + 2];
  if (stream.Read(lengthField, sizeof lengthField) != static_cast<int64_t>(sizeof lengthField)) {
    RaiseInvalidState();
  }
  int32_t length = 0;
  if (!rtl::TryStrToInt(u"$" + rtl::AnsiToWide(std::string_view(lengthField, KLengthDigits)),
                        length) ||
      length < 0 || length > stream.Size() - stream.Position()) {
    RaiseInvalidState();
  }
  rtl::AnsiString text(static_cast<std::size_t>(length), '\0');
  TBinaryWiper wipe(text);
  stream.ReadBuffer(text.data(), length);
  rtl::AnsiString state = RemoveLineBreaks(text);
  TBinaryWiper wipeState(state);
  SetState(state);
}

void TRandom::SaveToFile(std::u16string_view fileName) const {
  rtl::TFileStream file(fileName, rtl::fmCreate);
  SaveToStream(file);
}

void TRandom::LoadFromFile(std::u16string_view fileName) {
  rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  LoadFromStream(file);
}

}  // namespace adl
