// TADLCryptoParamsEditor: how an application sets the encryption of a
// database or backup: an algorithm and mode, either a password or an
// explicit key of up to 56 bytes, and an optional init vector of up to 32
// bytes. It converts to and from the TADLCryptoInfo the engine's crypto calls
// take.
//
// Setting any part of the explicit key empties the password, so that a key
// set last is the one the engine uses (the engine keys with the password
// whenever there is one); setting the password leaves the key alone. Secrets
// are overwritten whenever they are replaced and when the object goes. The
// password is never written out by the object. Used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "engine/crypto/database/info.h"
#include "rtl/text/code_page.h"
#include "rtl/component/persistent.h"

namespace adl {

enum TCompressionAlgorithm : uint8_t { caNone, caZLIB, caBZIP, caPPM };

class TADLCryptoParamsEditor : public rtl::TPersistent {
public:
  // No key bytes, no init vector, craNone, acmCTS, KeySize 56 and the
  // engine's default password.
  TADLCryptoParamsEditor();
  ~TADLCryptoParamsEditor() override;
  TADLCryptoParamsEditor(const TADLCryptoParamsEditor&) = delete;
  TADLCryptoParamsEditor& operator=(const TADLCryptoParamsEditor&) = delete;

  // Copies every field of another editor; any other source is ignored.
  void Assign(const rtl::TPersistent& source) override;
  const char* ClassName() const override { return "TADLCryptoParamsEditor"; }

  TADLCryptoInfo GetCryptoParams() const;
  // Takes every field; the algorithm only when it is 0..12 and the mode only
  // when it is 0..8 (other values keep the old ones).
  void SetCryptoParams(const TADLCryptoInfo& params);

  TADLCryptoAlgorithm CryptoAlgorithm() const { return FCryptoAlgorithm; }
  void SetCryptoAlgorithm(TADLCryptoAlgorithm value) { FCryptoAlgorithm = value; }
  TADLCryptoMode CryptoMode() const { return FCryptoMode; }
  void SetCryptoMode(TADLCryptoMode value) { FCryptoMode = value; }
  const rtl::AnsiString& Password() const { return FPassword; }
  void SetPassword(const rtl::AnsiString& value);
  bool UseInitVector() const { return FUseInitVector; }
  void SetUseInitVector(bool value) { FUseInitVector = value; }
  uint16_t InitVectorSize() const { return FInitVectorSize; }
  void SetInitVectorSize(uint16_t value) { FInitVectorSize = value; }
  static constexpr int32_t MaxKeySize() { return MaxCryptoKeySize; }
  static constexpr int32_t MaxInitVectorSize() { return MaxCryptoInitVectorSize; }

  // The explicit key; every setter refuses a size or index out of range
  // before changing anything, and empties the password.
  int32_t KeySize() const { return FKeyInfo.KeySize; }
  void SetKeySize(int32_t value);                       // 10720
  void SetKey(const void* key, int32_t keySize);        // 10719
  const TADLCryptoKey& GetKey() const { return FKeyInfo; }
  uint8_t GetKeyValue(int32_t index) const;              // 10721
  void SetKeyValue(int32_t index, uint8_t value);        // 10722
  void MakeRandomKey(int32_t keySize);                   // 10723

  // The init vector; setting any of it switches UseInitVector on.
  const uint8_t* GetInitVector() const { return FInitVector.data(); }
  uint8_t GetInitVectorValue(int32_t index) const;       // 10717
  void SetInitVectorValue(int32_t index, uint8_t value); // 10718
  void SetInitVector(const void* vector, uint16_t vectorSize);  // 11985
  void MakeRandomInitVector();
  void MakeRandomInitVector(uint16_t vectorSize);        // 11984

private:
  void ClearPassword();

  TADLCryptoKey FKeyInfo;
  std::array<uint8_t, MaxCryptoInitVectorSize> FInitVector{};
  uint16_t FInitVectorSize = 0;
  rtl::AnsiString FPassword;
  TADLCryptoAlgorithm FCryptoAlgorithm = craNone;
  TADLCryptoMode FCryptoMode = acmCTS;
  bool FUseInitVector = false;
};

}  // namespace adl
