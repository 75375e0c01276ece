/*
 * Checks the two generators, the congruential TRandom and the register-based TRandom_LFSR, and the
 * protection chain they can stand in. Most tests build twin generators from the same text and size
 * and compare the bytes they draw, since equal seeds must give equal streams. The state tests save
 * a generator as text, load it into one built differently and expect the stream to go on from the
 * saved point, or expect a refusal that leaves the receiver as it was. The protection tests link
 * objects through shared pointers and code strings and buffers with the generators.
 */
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "engine/crypto/hash/crc_tables.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/random/lcg_random.h"
#include "engine/crypto/random/lfsr_random.h"
#include "engine/crypto/format/string_format.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

const rtl::AnsiString KText = "a password of some length for the generators";

rtl::AnsiString DrawBytes(TRandom& r, int32_t n) {
  rtl::AnsiString out(static_cast<std::size_t>(n), '\0');
  r.Buffer(out.data(), n);
  return out;
}

TEST(RandomLCG, ProducesTheTopBytesOfTheCongruentialSequence) {
  TRandom r("", 32, false);
  uint32_t x = r.BasicSeed();  // an empty password seeds from the basic seed
  const rtl::AnsiString bytes = DrawBytes(r, 6);
  for (unsigned char b : bytes) {
    // The step relies on 32-bit wrap-around, so the product is taken modulo 2^32, and each output
    // byte is bits 24 to 31 of the new value.
    x = x * 134775813u + 1;
    EXPECT_EQ(b, x >> 24);
  }
  EXPECT_EQ(r.Count(), 6u);
  EXPECT_EQ(r.Size(), 32);
  uint8_t none = 7;
  // A null buffer leaves the seed alone even when a length is given.
  EXPECT_EQ(LcgMixBuffer(1234, nullptr, 4), 1234u);
  // One byte from seed 0: 7 * 134775813 + 1 = 943430692.
  EXPECT_EQ(LcgMixBuffer(0, &none, 1), 7u * 134775813u + 1);
}

TEST(RandomLCG, IntStaysInRangeAndCountsEightBytes) {
  TRandom r(KText, 32, false);
  for (int i = 0; i < 200; ++i) {
    const uint32_t before = r.Count();
    const int32_t v = r.Int(10);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 10);
    // An Int call moves the stream by eight bytes, so mixing Int with Buffer calls shifts all that
    // is drawn later.
    EXPECT_EQ(r.Count() - before, 8u);
    const int32_t w = r.Int(-10);
    EXPECT_GE(w, -10);
    EXPECT_LE(w, 10);
  }
  TRandom a(KText, 32, false), b(KText, 32, false);
  // Range 0 means no limit: the result is the first four bytes a twin draws, read as a signed
  // little-endian number.
  const rtl::AnsiString raw = DrawBytes(b, 4);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(raw.data()), 4);
  EXPECT_EQ(a.Int(0), rtl::ReadLE<int32_t>(bytes, 0));
}

TEST(RandomLFSR, SizesComeFromTheRegisterTable) {
  // Sizes between two registers go down to the smaller one, 129 to 128 and 100 to 96, and 5000 is
  // held at 2032. The sizes below 32 tried here, 20, 0 and -5, give 128 instead.
  const struct {
    int32_t asked, chosen;
  } cases[] = {{2032, 2032}, {100, 96}, {0, 128},   {-5, 128},
               {20, 128},    {32, 32},  {129, 128}, {5000, 2032}};
  for (const auto& c : cases) {
    TRandom_LFSR r(KText, c.asked, false);
    EXPECT_EQ(r.Size(), c.chosen) << c.asked;
  }
}

TEST(RandomLFSR, SameSeedSameBytesUntilTheTimeIsMixedIn) {
  TRandom_LFSR a(KText, 2032, false), b(KText, 2032, false);
  const rtl::AnsiString first = DrawBytes(a, 300);
  EXPECT_EQ(first, DrawBytes(b, 300));
  TRandom_LFSR c("another text", 2032, false);
  EXPECT_NE(first, DrawBytes(c, 300));

  // Both generators have drawn 300 bytes and stand at the same point, so just the new seeding can
  // make the next 64 bytes differ.
  a.Seed(nullptr, -1);
  b.Seed(nullptr, -1);
  EXPECT_NE(DrawBytes(a, 64), DrawBytes(b, 64));
}

TEST(RandomLFSR, OutputFillsTheBufferFromItsEnd) {
  TRandom_LFSR whole(KText, 128, false), single(KText, 128, false);
  const rtl::AnsiString five = DrawBytes(whole, 5);
  // The first byte drawn singly equals five[4] and the fifth equals five[0]. Drawing a buffer in
  // pieces therefore gives the same bytes in another order.
  for (int i = 4; i >= 0; --i) EXPECT_EQ(DrawBytes(single, 1)[0], five[static_cast<std::size_t>(i)]);
  EXPECT_EQ(whole.Count(), 5u);
}

TEST(RandomState, SavedStateContinuesInAnotherGenerator) {
  for (int32_t size : {32, 96, 2032}) {
    SCOPED_TRACE(size);
    TRandom_LFSR a(KText, size, false);
    // Moves the count off zero, so that the comparison of counts after loading can tell a restored
    // state from a fresh one.
    DrawBytes(a, 37);
    const rtl::AnsiString state = a.State();
    EXPECT_NE(state, a.State());  // the salt differs
    // Text and size differ from those of a, so whatever matches below must have come from the
    // state. Saving twice has not moved a either, or the next 100 bytes would disagree.
    TRandom_LFSR b("other", 128, false);
    b.SetState(state);
    EXPECT_EQ(b.Size(), a.Size());
    EXPECT_EQ(b.Count(), a.Count());
    EXPECT_EQ(DrawBytes(b, 100), DrawBytes(a, 100));
  }
  TRandom lcg(KText, 32, false);
  DrawBytes(lcg, 3);
  TRandom copy("", 32, false);
  copy.SetState(lcg.State());
  EXPECT_EQ(DrawBytes(copy, 20), DrawBytes(lcg, 20));
}

TEST(RandomState, DamagedOrForeignStatesAreRefusedAndChangeNothing) {
  TRandom_LFSR a(KText, 2032, false);
  const rtl::AnsiString state = a.State();
  TRandom_LFSR b("other", 128, false);
  for (std::size_t pos : {std::size_t{3}, std::size_t{100}, state.size() - 6}) {
    rtl::AnsiString damaged = state;
    // Both letters are legal in base64, so the damage has to be found in the decoded record; a
    // format error is accepted as well.
    damaged[pos] = damaged[pos] == 'A' ? 'B' : 'A';
    try {
      b.SetState(damaged);
      ADD_FAILURE() << pos;
    } catch (const ERandom& e) {
      EXPECT_STREQ(e.what(), "Invalid Random Data detected.");
    } catch (const EStringFormat&) {
    }
  }
  EXPECT_THROW(b.SetState("not base64 #"), EStringFormat);
  EXPECT_THROW(b.SetState(""), ERandom);
  EXPECT_THROW(b.SetState(TRandom(KText, 32, false).State()), ERandom);  // another record
  // After every refusal above, the receiver still has the size and count it was built with.
  EXPECT_EQ(b.Size(), 128);
  EXPECT_EQ(b.Count(), 0u);
}

// A state whose fields are well formed but whose position lies outside the
// register: the CRC is no proof, so the fields themselves are checked.
TEST(RandomState, ForgedPositionOutsideTheRegisterIsRefused) {
  TRandom_LFSR a(KText, 32, false);
  const rtl::AnsiString text = a.State();
  rtl::AnsiString record = TextFormatToBinary(text.data(), static_cast<int32_t>(text.size()), 4196);
  const std::size_t ptrAt = 6 + 256 + 8;
  record[ptrAt] = 100;
  // The check covers all bytes before the last four and is stored low byte first: 0x1234 would be
  // written as 0x34, 0x12. Without a new check the record would be refused for its CRC and the
  // position never looked at.
  const std::size_t checkAt = record.size() - 4;
  const uint16_t check =
      static_cast<uint16_t>(~LibCRC16(0xFFFF, record.data(), static_cast<int32_t>(checkAt)));
  record[checkAt] = static_cast<char>(check & 0xFF);
  record[checkAt + 1] = static_cast<char>(check >> 8);
  const rtl::AnsiString forged =
      BinaryToTextFormat(record.data(), static_cast<int32_t>(record.size()), 4196);
  TRandom_LFSR b("other", 128, false);
  EXPECT_THROW(b.SetState(forged), ERandom);
  EXPECT_EQ(b.Size(), 128);
}

TEST(RandomState, ProtectedStatesNeedTheirProtection) {
  auto guard = std::make_shared<TRandom_LFSR>("guard", 128, false);
  TRandom_LFSR a(KText, 128, false, guard);
  // Saved before the 16 bytes are drawn, so a generator that loads it must draw those same bytes.
  const rtl::AnsiString state = a.State();
  const rtl::AnsiString next = DrawBytes(a, 16);

  TRandom_LFSR bare("other", 128, false);
  try {
    bare.SetState(state);
    FAIL();
  } catch (const ERandom& e) {
    EXPECT_STREQ(e.what(), "Random Data are protected.");
  }
  // The guard is a second object built from the same text and size: equal protection is enough, it
  // need not be the same instance.
  TRandom_LFSR guarded("other", 128, false, std::make_shared<TRandom_LFSR>("guard", 128, false));
  guarded.SetState(state);
  EXPECT_EQ(guarded.Count(), 0u);
  EXPECT_EQ(DrawBytes(guarded, 16), next);
}

TEST(Protection, ChainsCannotCloseIntoACircle) {
  auto a = std::make_shared<TRandom_LFSR>("a", 128, false);
  auto b = std::make_shared<TRandom_LFSR>("b", 128, false, a);
  auto c = std::make_shared<TProtection>(b);
  try {
    // b is protected by a and c by b, so this link would close the ring a, c, b, a.
    a->SetProtection(c);
    FAIL();
  } catch (const EProtection& e) {
    EXPECT_STREQ(e.what(), "Circular Protection detected, Protection Object is invalid.");
  }
  EXPECT_EQ(a->Protection(), nullptr);
  // An object protecting itself is the shortest circle. The refusal keeps the earlier link to b,
  // and null removes it.
  EXPECT_THROW(c->SetProtection(c), EProtection);
  EXPECT_EQ(c->Protection(), b);
  c->SetProtection(nullptr);
  EXPECT_EQ(c->Protection(), nullptr);
}

TEST(Protection, GeneratorCodesStringsBothWays) {
  TRandom_LFSR coder(KText, 2032, false);
  const rtl::AnsiString plain(5000, 'p');  // more than one chunk
  const rtl::AnsiString text = coder.CodeAnsiString(plain, paEncode, 16);
  EXPECT_NE(text, BinaryToTextFormat(plain.data(), static_cast<int32_t>(plain.size()), 16));
  // The same coder decodes straight after encoding; the caller need not seed or rewind it in
  // between.
  EXPECT_EQ(coder.CodeAnsiString(text, paDecode, 16), plain);
  EXPECT_EQ(coder.CodeAnsiString("", paEncode, 16), "");

  rtl::AnsiString bytes = "unchanged";
  coder.CodeBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), paCalc);
  EXPECT_EQ(bytes, "unchanged");
  TPActions actions = coder.Actions();
  // With the action taken out of the set, an encode call does nothing and raises nothing.
  actions.reset(paEncode);
  coder.SetActions(actions);
  coder.CodeBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), paEncode);
  EXPECT_EQ(bytes, "unchanged");
}

TEST(Protection, ChainedGeneratorsCodeTwiceAndUndoInReverse) {
  auto inner = std::make_shared<TRandom_LFSR>("inner", 2032, false);
  TRandom_LFSR outer("outer", 2032, false, inner);
  TRandom_LFSR alone("outer", 2032, false);
  const rtl::AnsiString plain(100, 'x');
  const rtl::AnsiString chained = outer.CodeAnsiString(plain, paEncode, 1);
  // The outer seed is the same in both, so the difference comes from the inner generator. Decoding
  // goes through the outer one alone, which brings in the inner one itself.
  EXPECT_NE(chained, alone.CodeAnsiString(plain, paEncode, 1));
  EXPECT_EQ(outer.CodeAnsiString(chained, paDecode, 1), plain);
}

}  // namespace
}  // namespace adl
