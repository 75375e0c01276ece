/*
 * Runs the registered buffer cipher through a real temporary file stream and looks at the result
 * from both sides. The stream must return the plain text it was given, while the file behind it,
 * read separately, must not show that text. The cipher service and the encryption flag are global,
 * so the scope and the fixture undo them.
 */
#include "engine/crypto/database/services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/services/crypto_seam.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/core_init.h"
#include "engine/core/stream/temp_file_stream.h"
#include "rtl/text/code_page.h"

namespace {

using namespace adl;

std::string FileBytes(const std::u16string& name) {
  std::ifstream in(rtl::WideToUtf8(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The services run inside a started engine core, as after EngineInit.
class EngineCryptoServices : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitEngineCore(); }
  static void TearDownTestSuite() { DoneEngineCore(); }
  void TearDown() override { EncryptionInUse = false; }
};

TEST_F(EngineCryptoServices, TemporaryFilesAreEncryptedWithTheLibrarysCipher) {
  // What the registration installs goes again with this scope.
  const TADLScopedService<TADLBufferCrypto> restore(nullptr);
  RegisterEngineCryptoServices();
  ASSERT_NE(TADLServices::Find<TADLBufferCrypto>(), nullptr);
  EncryptionInUse = true;
  // Three whole blocks and a rest of 100 bytes, so the stream has full blocks to write out and a
  // partial one at the end.
  const std::string plain(3 * TempFileBlockSize + 100, 'p');
  TADLTempFileStream stream;
  ASSERT_TRUE(stream.Encrypted());
  const auto size = static_cast<int64_t>(plain.size());
  ASSERT_EQ(stream.Write(plain.data(), size), size);
  stream.Seek(0, rtl::soBeginning);
  std::string back(plain.size(), '\0');
  ASSERT_EQ(stream.Read(back.data(), size), size);
  EXPECT_EQ(back, plain);
  // The first blocks have reached the file, and not in the clear.
  const std::string onDisk = FileBytes(stream.FileName());
  ASSERT_FALSE(onDisk.empty());
  EXPECT_EQ(onDisk.find(std::string(64, 'p')), std::string::npos);
}

}  // namespace
