// The crypto parameter object: defaults, the bounds of key and init vector,
// the exclusivity of password and key, and the conversions.
#include <gtest/gtest.h>

#include "engine/core/error/exception.h"
#include "engine/crypto/database/params_editor.h"
#include "engine/crypto/database/settings.h"
#include "support/crypto_test_util.h"

namespace {

using namespace adl;
using crypto_test::Bytes;
using crypto_test::Counting;

// Runs f, expects EADLException with the code and message, and returns.
template <class F>
void ExpectRefused(F f, int32_t code, const std::u16string& message) {
  // Only EADLException is caught, so another exception type leaves the helper and fails the test
  // by itself. ADD_FAILURE records the missing refusal without returning early, so the caller's
  // later checks still run.
  try {
    f();
    ADD_FAILURE() << "not refused: " << code;
  } catch (const EADLException& e) {
    EXPECT_EQ(e.NativeError(), code);
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(CryptoParamsEditor, NewObjectConvertsToTheDefaults) {
  TADLCryptoParamsEditor editor;
  const TADLCryptoInfo info = editor.GetCryptoParams();
  EXPECT_EQ(info.CryptoAlgorithm, craNone);
  EXPECT_EQ(info.CryptoMode, acmCTS);
  // The key size starts at the full length of the array, while the init vector starts with size 0
  // and switched off.
  EXPECT_EQ(info.KeyInfo.KeySize, 56);
  EXPECT_EQ(info.KeyInfo.Key, (std::array<uint8_t, 56>{}));
  EXPECT_EQ(info.InitVector, (std::array<uint8_t, 32>{}));
  EXPECT_FALSE(info.UseInitVector);
  EXPECT_EQ(info.InitVectorSize, 0);
  // The default password comes from the engine's setting, which keeps the
  // value the stored databases were made with.
  EXPECT_EQ(GetDefaultCryptoPassword(), "ZMVhiddenly");
  EXPECT_EQ(info.Password, GetDefaultCryptoPassword());
}

TEST(CryptoParamsEditor, DefaultPasswordFollowsTheSetting) {
  // The setting is shared by the whole process, so the test saves it and puts it back; otherwise
  // later tests would build their objects with "other". EXPECT_EQ does not leave the test on a
  // mismatch, so the restoring line is still reached.
  const rtl::AnsiString saved = GetDefaultCryptoPassword();
  SetDefaultCryptoPassword("other");
  TADLCryptoParamsEditor editor;
  EXPECT_EQ(editor.Password(), "other");
  SetDefaultCryptoPassword(saved);
}

TEST(CryptoParamsEditor, KeyBoundsAndPasswordExclusivity) {
  TADLCryptoParamsEditor editor;
  // One byte more than the 56 that a key may have, so the refused call with size 57 still has 57
  // readable bytes behind its pointer. Byte i holds i + 1.
  const Bytes key = Counting(57, 1);
  editor.SetKey(key.data(), 56);
  EXPECT_EQ(editor.KeySize(), 56);
  EXPECT_EQ(editor.Password(), "");
  // The password goes in after the key because SetKey clears it. With a password present, the
  // refused calls below can be seen to leave it alone.
  editor.SetPassword("secret");
  ExpectRefused([&] { editor.SetKey(key.data(), 57); }, 10719,
                u"Error setting Key, invalid KeySize = 57. KeySize should be >= 0 and < 56 - Native error: 10719");
  // Refused before changing anything.
  EXPECT_EQ(editor.Password(), "secret");
  EXPECT_EQ(editor.KeySize(), 56);
  // Each entry point reports its own native error: 10719 for SetKey, 10720 for SetKeySize and
  // 10723 for MakeRandomKey. The code tells which method refused even though the texts share one
  // pattern.
  ExpectRefused([&] { editor.SetKeySize(-1); }, 10720,
                u"Error setting Key, invalid KeySize = -1. KeySize should be >= 0 and < 56 - Native error: 10720");
  ExpectRefused([&] { editor.MakeRandomKey(57); }, 10723,
                u"Error setting Key, invalid KeySize = 57. KeySize should be >= 0 and < 56 - Native error: 10723");
  // A password set after the key keeps both; the engine then keys with the password.
  const TADLCryptoInfo info = editor.GetCryptoParams();
  EXPECT_EQ(info.Password, "secret");
  // The last key byte, index 55, holds 55 + 1 = 56, so the whole key survived both the password
  // and the refusals.
  EXPECT_EQ(info.KeyInfo.Key[55], 56);

  // Changing only the size counts as choosing the key, so the password is cleared here as well.
  editor.SetKeySize(8);
  EXPECT_EQ(editor.Password(), "");
  editor.SetPassword("again");
  // The limit for single key bytes is the current key size, not the length of the array: after
  // SetKeySize(8), index 8 is refused and index 7 is accepted.
  ExpectRefused([&] { editor.SetKeyValue(8, 1); }, 10722,
                u"Error setting Key, invalid index = 8. Index should be >= 0 and < 8 - Native error: 10722");
  ExpectRefused([&] { editor.GetKeyValue(-1); }, 10721,
                u"Error setting Key, invalid index = -1. Index should be >= 0 and < 8 - Native error: 10721");
  EXPECT_EQ(editor.Password(), "again");
  // Only a write that succeeds clears the password; the refused write and the refused read above
  // left "again" in place.
  editor.SetKeyValue(7, 0xEE);
  EXPECT_EQ(editor.GetKeyValue(7), 0xEE);
  EXPECT_EQ(editor.Password(), "");
}

TEST(CryptoParamsEditor, RandomKeyReplacesThePassword) {
  TADLCryptoParamsEditor editor;
  editor.MakeRandomKey(56);
  EXPECT_EQ(editor.Password(), "");
  EXPECT_EQ(editor.KeySize(), 56);
  // The bytes are random, so the test can only ask that they differ from the initial ones.
  EXPECT_NE(editor.GetKey().Key, (std::array<uint8_t, 56>{}));
}

TEST(CryptoParamsEditor, InitVectorBounds) {
  TADLCryptoParamsEditor editor;
  // Writing one byte grows the vector to cover it, index 5 giving size 5 + 1 = 6, and also turns
  // its use on.
  editor.SetInitVectorValue(5, 0x77);
  EXPECT_EQ(editor.InitVectorSize(), 6);
  EXPECT_TRUE(editor.UseInitVector());
  EXPECT_EQ(editor.GetInitVectorValue(5), 0x77);
  // Unlike key bytes, init vector bytes are bounded by the array length of 32 and not by the
  // current size, which is 6 here.
  ExpectRefused([&] { editor.SetInitVectorValue(32, 1); }, 10718,
                u"Error setting InitVector, invalid index = 32. Index should be >= 0 and < 32 - Native error: 10718");
  ExpectRefused([&] { editor.GetInitVectorValue(-1); }, 10717,
                u"Error setting InitVector, invalid index = -1. Index should be >= 0 and < 32 - Native error: 10717");

  // 33 bytes, so that the refused size 33 still lies within the buffer.
  const Bytes iv = Counting(33, 1);
  editor.SetInitVector(iv.data(), 32);
  EXPECT_EQ(editor.InitVectorSize(), 32);
  ExpectRefused([&] { editor.SetInitVector(iv.data(), 33); }, 11985,
                u"Error setting InitVector, invalid index = 33. Index should be >= 0 and < 32 - Native error: 11985");
  ExpectRefused([&] { editor.MakeRandomInitVector(33); }, 11984,
                u"Error setting InitVector, invalid index = 33. Index should be >= 0 and < 32 - Native error: 11984");
  // Byte 31 is still 31 + 1 = 32, so neither refused call touched the stored vector.
  EXPECT_EQ(editor.GetInitVectorValue(31), 32);

  TADLCryptoParamsEditor fresh;
  // Without an argument the vector gets its full 32 bytes.
  fresh.MakeRandomInitVector();
  EXPECT_EQ(fresh.InitVectorSize(), 32);
  EXPECT_TRUE(fresh.UseInitVector());
}

// Compares field by field with checks that do not stop, so one run reports every differing field.
// A field added to TADLCryptoInfo needs a line here, or the copy tests will not notice that it
// gets lost.
void ExpectSameInfo(const TADLCryptoInfo& a, const TADLCryptoInfo& b) {
  EXPECT_EQ(a.KeyInfo.Key, b.KeyInfo.Key);
  EXPECT_EQ(a.KeyInfo.KeySize, b.KeyInfo.KeySize);
  EXPECT_EQ(a.InitVector, b.InitVector);
  EXPECT_EQ(a.InitVectorSize, b.InitVectorSize);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.CryptoAlgorithm, b.CryptoAlgorithm);
  EXPECT_EQ(a.CryptoMode, b.CryptoMode);
  EXPECT_EQ(a.UseInitVector, b.UseInitVector);
}

TEST(CryptoParamsEditor, AssignAndConversionsCopyEveryField) {
  TADLCryptoParamsEditor source;
  // The order matters: making the key clears the password, so the password has to follow it. The
  // sizes 20 and 12 differ from the defaults 56 and 0, so a field skipped in copying shows up.
  source.MakeRandomKey(20);
  source.SetPassword("pass");
  source.MakeRandomInitVector(12);
  source.SetCryptoAlgorithm(craTwofish_256);
  source.SetCryptoMode(acmOFB8);
  TADLCryptoParamsEditor copy;
  copy.Assign(source);
  ExpectSameInfo(copy.GetCryptoParams(), source.GetCryptoParams());

  TADLCryptoParamsEditor other;
  // The parameters carry a key and a password together, and both must arrive although the key
  // setters clear the password.
  other.SetCryptoParams(source.GetCryptoParams());
  ExpectSameInfo(other.GetCryptoParams(), source.GetCryptoParams());

  // Another kind of object is ignored without an error.
  const rtl::TPersistent unrelated;
  EXPECT_NO_THROW(other.Assign(unrelated));
  ExpectSameInfo(other.GetCryptoParams(), source.GetCryptoParams());
}

TEST(CryptoParamsEditor, SetCryptoParamsKeepsUnknownAlgorithmAndMode) {
  TADLCryptoParamsEditor editor;
  // Both values differ from the defaults craNone and acmCTS, so keeping the old value can be told
  // from falling back to the default.
  editor.SetCryptoAlgorithm(craSquare);
  editor.SetCryptoMode(acmCFB);
  TADLCryptoInfo info;
  // The casts produce values the editor does not know. They must not block the rest of the
  // structure: password and key size are still taken over.
  info.CryptoAlgorithm = static_cast<TADLCryptoAlgorithm>(13);
  info.CryptoMode = static_cast<TADLCryptoMode>(9);
  info.Password = "new";
  info.KeyInfo.KeySize = 3;
  editor.SetCryptoParams(info);
  EXPECT_EQ(editor.CryptoAlgorithm(), craSquare);
  EXPECT_EQ(editor.CryptoMode(), acmCFB);
  EXPECT_EQ(editor.Password(), "new");
  EXPECT_EQ(editor.KeySize(), 3);
}

TEST(CryptoInfo, CopiesAreIndependentAndWipeTheirSecrets) {
  TADLCryptoInfo info;
  info.Password = "a password long enough for the heap";
  info.KeyInfo.Key[0] = 9;
  TADLCryptoInfo copy = info;
  EXPECT_EQ(copy.Password, info.Password);
  // Wiping the copy must leave the source untouched, which would fail if the two shared one
  // password buffer.
  copy.Wipe();
  EXPECT_EQ(copy.Password, "");
  EXPECT_EQ(copy.KeyInfo.Key[0], 0);
  EXPECT_EQ(info.Password, "a password long enough for the heap");
  // Assignment overwrites the old password first; the copy holds the new one.
  copy = info;
  EXPECT_EQ(copy.Password, info.Password);
}

}  // namespace
