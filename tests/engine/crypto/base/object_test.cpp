/*
 * Covers the low-level helpers of the crypto code and its run-time class objects. Class() gives a
 * descriptor with the name, the parent and a way to create an instance, and an identity is derived
 * from the name without regard to case. Descriptors are found by that identity once registered, so
 * two names that differ only in case cannot both be in the registry. The helper tests concern
 * wiping, combining and reversing buffers, also in place.
 */
#include "engine/crypto/base/object.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/format/format.h"
#include "engine/crypto/base/utils.h"
#include "engine/crypto/hash/ripemd.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

// Two classes whose names differ only in case, so their identities collide.
class TTestCipher : public TCryptObject {
  ADL_CRYPT_CLASS
};
class TTESTCIPHER : public TCryptObject {
  ADL_CRYPT_CLASS
};
class TTestPlain : public TCryptObject {
  ADL_CRYPT_CLASS
};
ADL_DEFINE_CRYPT_CLASS(TTestCipher, TCryptObject)
ADL_DEFINE_CRYPT_CLASS(TTESTCIPHER, TCryptObject)
ADL_DEFINE_CRYPT_CLASS(TTestPlain, TCryptObject)

TEST(CryptUtils, WipeBufferIgnoresEmptySizesAndLeavesZeros) {
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  // A size of zero or below is a no-op, so the 1 must still be there before the real wipe of four
  // bytes. The last two bytes show that the wipe stops at its size.
  WipeBuffer(bytes, 0);
  WipeBuffer(bytes, -4);
  EXPECT_EQ(bytes[0], 1);
  WipeBuffer(bytes, 4);
  const uint8_t expected[6] = {0, 0, 0, 0, 5, 6};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 6));

  rtl::AnsiString secret = "a password that is long enough to live on the heap";
  WipeBinary(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(CryptUtils, XorBuffersIntoOneOfItsSources) {
  uint8_t a[7] = {0x00, 0xFF, 0x0F, 0xF0, 0x55, 0xAA, 0x12};
  const uint8_t b[7] = {0xFF, 0xFF, 0xF0, 0xF0, 0xAA, 0xAA, 0x34};
  // The destination is also the first source. That works because a position depends only on the
  // bytes at the same position, such as 0x12 ^ 0x34 = 0x26 in the last one.
  XorBuffers(a, b, 7, a);
  const uint8_t expected[7] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x26};
  EXPECT_EQ(0, std::memcmp(a, expected, 7));
}

TEST(CryptUtils, ByteOrderReversal) {
  EXPECT_EQ(SwapUInt32(0x11223344), 0x44332211u);
  EXPECT_EQ(SwapBytes32(0xA1B2C3D4), 0xD4C3B2A1u);
  uint32_t words[3] = {0x01020304, 0x05060708, 0x090A0B0C};
  // Source and destination are the same buffer, with the length given in words, not bytes.
  SwapBytes32Buffer(words, words, 3);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[2], 0x0C0B0A09u);
}

TEST(CryptObject, ClassesKnowTheirNamesParentsAndCreateTheirOwnKind) {
  const TCryptClass& hex = TFormat_HEX::Class();
  EXPECT_EQ(hex.ClassName(), "TFormat_HEX");
  EXPECT_EQ(hex.ClassParent(), &TCryptFormat::Class());
  EXPECT_TRUE(TFormat_MIME64::Class().InheritsFrom(hex));
  EXPECT_FALSE(hex.InheritsFrom(TFormat_MIME64::Class()));
  EXPECT_EQ(TCryptObject::Class().ClassParent(), nullptr);

  // Creation goes through the descriptor with no static type involved; the object must report the
  // concrete class, not the base class of the pointer.
  std::unique_ptr<TCryptObject> made = THash_RipeMD256::Class().Create();
  EXPECT_EQ(&made->ClassType(), &THash_RipeMD256::Class());
  EXPECT_EQ(made->ClassName(), "THash_RipeMD256");
}

TEST(CryptObject, ShortClassNameDropsThePrefixUpToTheFirstUnderscore) {
  EXPECT_EQ(ShortClassName(&TFormat_HEX::Class()), "HEX");
  EXPECT_EQ(ShortClassName(&THash_RipeMD128::Class()), "RipeMD128");
  // Without an underscore the whole name is returned, and a null class gives an empty string.
  EXPECT_EQ(ShortClassName(&TCryptFormat::Class()), "TCryptFormat");
  EXPECT_EQ(ShortClassName(nullptr), "");
}

TEST(CryptObject, IdentityDependsOnTheNameRegardlessOfCase) {
  EXPECT_EQ(TTestCipher::Class().Identity(), TTESTCIPHER::Class().Identity());
  EXPECT_NE(TTestCipher::Class().Identity(), TTestPlain::Class().Identity());
  EXPECT_NE(TFormat_HEX::Class().Identity(), TFormat_MIME64::Class().Identity());
  EXPECT_EQ(TFormat_HEX::Class().Identity(), TFormat_HEX().ClassType().Identity());
}

TEST(CryptObject, RegistryKeepsOneClassPerIdentity) {
  const TCryptClass& plain = TTestPlain::Class();
  plain.Register();
  // Registering the same class again is harmless; the conflict below arises when a different class
  // has the identity.
  plain.Register();
  EXPECT_EQ(TCryptClass::FindRegistered(plain.Identity()), &plain);

  // The order matters: the first class keeps the entry, and the error names it as the one already
  // registered.
  TTestCipher::Class().Register();
  try {
    TTESTCIPHER::Class().Register();
    FAIL() << "a second class with the same identity was registered";
  } catch (const ECryptException& e) {
    EXPECT_STREQ(e.what(),
                 "Another class \"TTestCipher\" with the same identity as \"TTESTCIPHER\" has "
                 "already been registered.");
  }
  EXPECT_EQ(TCryptClass::FindRegistered(TTESTCIPHER::Class().Identity()), &TTestCipher::Class());
  // This holds as long as nothing else in the test program registers TFormat_Copy, since the
  // registry is shared by the whole process.
  EXPECT_EQ(TCryptClass::FindRegistered(TFormat_Copy::Class().Identity()), nullptr);
}

}  // namespace
}  // namespace adl
