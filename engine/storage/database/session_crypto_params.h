// TADLSessionCryptoParams: the encryption parameters a session brings to a
// disk database. The core session cannot carry them (their type belongs to
// the crypto layer above it), so the storage layer's session implements
// this beside TADLBaseSession; the disk database data reads the key from it
// when it creates or opens the file and writes back what the file says.
// A session without it opens and creates unencrypted files only.
#pragma once

#include "engine/crypto/database/info.h"

namespace adl {

class TADLSessionCryptoParams {
public:
  virtual ~TADLSessionCryptoParams() = default;
  virtual TADLCryptoInfo& CryptoParams() = 0;
};

}  // namespace adl
