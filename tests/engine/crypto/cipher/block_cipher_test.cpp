// The block ciphers against published vectors, and the key-length rules
// that decide which key bytes of a password digest or explicit key count.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/crypto/cipher/blowfish.h"
#include "engine/crypto/cipher/des.h"
#include "engine/crypto/cipher/rijndael.h"
#include "engine/crypto/cipher/square.h"
#include "engine/crypto/cipher/twofish.h"
#include "support/crypto_test_util.h"

namespace {

using namespace adl;
using crypto_test::Bytes;
using crypto_test::FromHex;
using crypto_test::ToHex;

using Factory = std::function<std::unique_ptr<TCryptCipher>()>;

// Wraps construction in a function, so that the tables below can be copied freely and a test still
// gets a cipher object of its own.
template <class C>
Factory Make() {
  return [] { return std::make_unique<C>(); };
}

// The block function alone: ECB over exactly the given bytes.
Bytes Ecb(TCryptCipher& c, const Bytes& key, const Bytes& data, bool decode = false) {
  // Keys the cipher anew on each call, without an initialization vector, so a result does not
  // depend on what the same object coded before. The mode is set after Init and before the first
  // block.
  c.Init(key.data(), static_cast<int32_t>(key.size()), nullptr, 0);
  c.SetMode(cmECBx);
  return crypto_test::Code(c, data, decode);
}

// One known answer, all in hex. The texts are compared with the output of ToHex as strings, so the
// digits must be in upper case.
struct Vector {
  const char* name;
  Factory make;
  const char* key;
  const char* plain;
  const char* cipher;
};

class PublishedVector : public testing::TestWithParam<Vector> {};

TEST_P(PublishedVector, EncryptsAndDecrypts) {
  const Vector& v = GetParam();
  // Both directions are checked against the table instead of feeding the cipher its own output,
  // since an error that cancels out in a round trip would go unnoticed.
  auto c = v.make();
  EXPECT_EQ(ToHex(Ecb(*c, FromHex(v.key), FromHex(v.plain))), v.cipher);
  EXPECT_EQ(ToHex(Ecb(*c, FromHex(v.key), FromHex(v.cipher), true)), v.plain);
}

// The lengths of the keys select the variant, so one Rijndael class serves for 16, 24 and 32
// bytes. A text may span several blocks: the TripleDES one has 24 bytes, coded as three
// independent 8-byte blocks because the mode is ECB. The names become parts of the test names and
// must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Ciphers, PublishedVector,
    testing::Values(
        // FIPS-197, appendix C.
        Vector{"AES128", Make<TCipher_Rijndael>(), "000102030405060708090A0B0C0D0E0F",
               "00112233445566778899AABBCCDDEEFF", "69C4E0D86A7B0430D8CDB78070B4C55A"},
        Vector{"AES192", Make<TCipher_Rijndael>(),
               "000102030405060708090A0B0C0D0E0F1011121314151617",
               "00112233445566778899AABBCCDDEEFF", "DDA97CA4864CDFE06EAF70A0EC0D7191"},
        Vector{"AES256", Make<TCipher_Rijndael>(),
               "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
               "00112233445566778899AABBCCDDEEFF", "8EA2B7CA516745BFEAFC49904B496089"},
        Vector{"DES", Make<TCipher_1DES>(), "133457799BBCDFF1", "0123456789ABCDEF",
               "85E813540F0AB405"},
        Vector{"DESNowIsThe", Make<TCipher_1DES>(), "0123456789ABCDEF", "4E6F772069732074",
               "3FA40E8A984D4815"},
        // Parity bits do not count: 0x12 for 0x13 and so on.
        Vector{"DESParity", Make<TCipher_1DES>(), "123456789ABCDEF0", "0123456789ABCDEF",
               "85E813540F0AB405"},
        Vector{"TripleDES", Make<TCipher_3DES>(),
               "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123",
               "54686520717566636B2062726F776E20666F78206A756D70",
               "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900"},
        Vector{"BlowfishZero", Make<TCipher_Blowfish>(), "0000000000000000", "0000000000000000",
               "4EF997456198DD78"},
        Vector{"BlowfishOnes", Make<TCipher_Blowfish>(), "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF",
               "51866FD5B85ECB8A"},
        Vector{"BlowfishKey24", Make<TCipher_Blowfish>(),
               "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
               "05044B62FA52D080"},
        Vector{"Twofish128", Make<TCipher_Twofish>(), "00000000000000000000000000000000",
               "00000000000000000000000000000000", "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        Vector{"Twofish192", Make<TCipher_Twofish>(),
               "0123456789ABCDEFFEDCBA98765432100011223344556677",
               "00000000000000000000000000000000", "CFD1D2E5A9BE9CDF501F13B892BD2248"},
        Vector{"Twofish256", Make<TCipher_Twofish>(),
               "0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
               "00000000000000000000000000000000", "37527BE0052334B89F0CFCCAE87CFA20"},
        Vector{"SquareZero", Make<TCipher_Square>(), "00000000000000000000000000000000",
               "00000000000000000000000000000000", "3C00428F8ABBC0B84F057CC19C26F8CF"},
        Vector{"SquareCounting", Make<TCipher_Square>(), "000102030405060708090A0B0C0D0E0F",
               "000102030405060708090A0B0C0D0E0F", "7C3491D94994E70F0EC2E7A5CCB5A14F"},
        Vector{"SquareMixed", Make<TCipher_Square>(), "915F4619BE41B2516355A50110A9CE91",
               "21A5DBEE154B8F6D6FF33B98F448E95A", "3388801F66E7FCC0BCE522A23A4F0C7F"}),
    [](const testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

TEST(RijndaelKeys, RoundCountFollowsTheKeyLength) {
  TCipher_Rijndael c;
  // The pairs sit on both sides of the limits: up to 16 bytes give 10 rounds, 17 to 24 give 12,
  // and longer keys give 14. The empty key is accepted, and 40 bytes gain nothing over 32. The
  // same object is keyed each time, so Init has to set the count afresh.
  for (auto [size, rounds] : {std::pair{0, 10}, {16, 10}, {17, 12}, {24, 12}, {25, 14}, {40, 14}}) {
    const Bytes key(static_cast<std::size_t>(size), 0x5A);
    c.Init(key.data(), size, nullptr, 0);
    EXPECT_EQ(c.Rounds(), rounds) << size;
  }
}

// Keys that the key-length rules make equivalent encrypt alike.
struct Equivalence {
  const char* name;
  Factory make;
  Bytes key;
  Bytes same;
};

class KeyEquivalence : public testing::TestWithParam<Equivalence> {};

TEST_P(KeyEquivalence, EncryptsAlike) {
  const Equivalence& e = GetParam();
  auto c = e.make();
  // One block of the cipher's own size, taken from the length of its initialization vector, so
  // that the test serves ciphers with 8-byte and 16-byte blocks.
  const Bytes block = crypto_test::Counting(static_cast<std::size_t>(c->InitVectorSize()), 0x30);
  EXPECT_EQ(Ecb(*c, e.key, block), Ecb(*c, e.same, block));
}

// Takes the first part by value and extends that copy, so the shared key constants stay unchanged.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes k8 = FromHex("0123456789ABCDEF");
const Bytes k20 = crypto_test::Counting(20, 1);
const Bytes k32 = crypto_test::Counting(32, 0x40);
const Bytes k40 = crypto_test::Counting(40, 0x80);
const Bytes zeros4(4, 0);

// Three rules are covered. Short Rijndael, Twofish and Square keys are filled with zeros up to the
// next supported length, as 20 bytes to 24 or 10 to 16. Surplus bytes are ignored: 32 count for
// Rijndael and Twofish, 16 for Square and 8 for single DES. Blowfish repeats its key, so four
// bytes act like the same four written twice.
INSTANTIATE_TEST_SUITE_P(
    Ciphers, KeyEquivalence,
    testing::Values(
        Equivalence{"Rijndael20As24", Make<TCipher_Rijndael>(), k20, Concat(k20, zeros4)},
        Equivalence{"Twofish20As24", Make<TCipher_Twofish>(), k20, Concat(k20, zeros4)},
        Equivalence{"Rijndael40AsFirst32", Make<TCipher_Rijndael>(), k40,
                    Bytes(k40.begin(), k40.begin() + 32)},
        Equivalence{"Twofish40AsFirst32", Make<TCipher_Twofish>(), k40,
                    Bytes(k40.begin(), k40.begin() + 32)},
        Equivalence{"Square32AsFirst16", Make<TCipher_Square>(), k32,
                    Bytes(k32.begin(), k32.begin() + 16)},
        Equivalence{"Square10AsPadded16", Make<TCipher_Square>(), Bytes(k20.begin(), k20.begin() + 10),
                    Concat(Bytes(k20.begin(), k20.begin() + 10), Bytes(6, 0))},
        Equivalence{"DES32AsFirst8", Make<TCipher_1DES>(), k32, Bytes(k32.begin(), k32.begin() + 8)},
        Equivalence{"BlowfishXAsXX", Make<TCipher_Blowfish>(), FromHex("A1B2C3D4"),
                    FromHex("A1B2C3D4A1B2C3D4")}),
    [](const testing::TestParamInfo<Equivalence>& info) { return std::string(info.param.name); });

TEST(DESKeys, TripleDESWithEqualKeysIsSingleDES) {
  TCipher_3DES triple;
  TCipher_1DES single;
  const Bytes block = FromHex("0123456789ABCDEF");
  // The triple form encrypts, decrypts and encrypts again. With equal keys the second step undoes
  // the first, which leaves a single encryption. The two-key form uses its first key for the last
  // step too, so it reduces in the same way.
  EXPECT_EQ(Ecb(triple, Concat(Concat(k8, k8), k8), block), Ecb(single, k8, block));
  TCipher_2DES two;
  EXPECT_EQ(Ecb(two, Concat(k8, k8), block), Ecb(single, k8, block));
}

// The library's own wide-block constructions, step by step from DES.
TEST(DESKeys, DoubleBlockConstructionsFollowTheirSteps) {
  const Bytes key1 = FromHex("0123456789ABCDEF"), key2 = FromHex("FEDCBA9876543210"),
              key3 = FromHex("89ABCDEF01234567");
  // One cipher object serves all the single steps; this works because Ecb sets the key again on
  // every call.
  TCipher_1DES des;
  const auto e = [&](const Bytes& k, const Bytes& half) { return Ecb(des, k, half); };
  const auto d = [&](const Bytes& k, const Bytes& half) { return Ecb(des, k, half, true); };
  // Runs steps over the parts of `block` with word exchanges between them.
  const auto steps = [](Bytes block, std::initializer_list<std::function<Bytes(const Bytes&)>> fs) {
    // No exchange takes place before the first step, and none follows the last one.
    bool first = true;
    for (const auto& f : fs) {
      // A part is one 8-byte DES block: two of them in a 16-byte block, three in a 24-byte one.
      const std::size_t parts = block.size() / 8;
      // Exchanges the second word of a part with the first word of the next. Counting 4-byte
      // words, 0 1 2 3 becomes 0 2 1 3, and 0 1 2 3 4 5 becomes 0 2 1 4 3 5. This mixes the parts;
      // without it they would be coded independently, as in plain triple DES.
      if (!first)
        for (std::size_t j = 0; j + 1 < parts; ++j)
          std::swap_ranges(block.begin() + 4 * (2 * j + 1), block.begin() + 4 * (2 * j + 2),
                           block.begin() + 4 * (2 * j + 2));
      first = false;
      // The parts are coded separately with the same key within a step, and each result goes back
      // to the place its input came from.
      for (std::size_t p = 0; p < parts; ++p) {
        const Bytes part(block.begin() + 8 * p, block.begin() + 8 * p + 8);
        const Bytes out = f(part);
        std::copy(out.begin(), out.end(), block.begin() + 8 * p);
      }
    }
    return block;
  };
  const Bytes b16 = crypto_test::Counting(16, 0x11), b24 = crypto_test::Counting(24, 0x21);
  TCipher_2DDES ddes2;
  // With two keys the first one returns in the third step; the three-key form below differs in
  // that step alone.
  EXPECT_EQ(Ecb(ddes2, Concat(key1, key2), b16),
            steps(b16, {[&](const Bytes& h) { return e(key1, h); },
                        [&](const Bytes& h) { return d(key2, h); },
                        [&](const Bytes& h) { return e(key1, h); }}));
  TCipher_3DDES ddes3;
  const Bytes key123 = Concat(Concat(key1, key2), key3);
  EXPECT_EQ(Ecb(ddes3, key123, b16),
            steps(b16, {[&](const Bytes& h) { return e(key1, h); },
                        [&](const Bytes& h) { return d(key2, h); },
                        [&](const Bytes& h) { return e(key3, h); }}));
  TCipher_3TDES tdes3;
  const Bytes c24 = Ecb(tdes3, key123, b24);
  // The block has three parts here, so both exchanges happen between the steps: words 1 with 2 and
  // 3 with 4.
  EXPECT_EQ(c24, steps(b24, {[&](const Bytes& h) { return e(key1, h); },
                             [&](const Bytes& h) { return d(key2, h); },
                             [&](const Bytes& h) { return e(key3, h); }}));
  // Decoding has to run the steps backwards with the exchanges between them; getting the 24 bytes
  // back checks that order.
  EXPECT_EQ(Ecb(tdes3, key123, c24, true), b24);
}

}  // namespace
