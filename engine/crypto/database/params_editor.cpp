#include "engine/crypto/database/params_editor.h"

#include <cstring>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/crypto/database/settings.h"
#include "engine/crypto/random/os_random.h"
#include "engine/core/error/messages.h"
#include "engine/crypto/base/messages.h"

namespace adl {

// The editor's compression numbers are the core's codec numbers.
static_assert(+caNone == +acaNone && +caZLIB == +acaZLIB && +caBZIP == +acaBZIP && +caPPM == +acaPPM);

namespace {

// The bound itself is accepted although the texts read "< %d".
void CheckKeySize(int32_t keySize, int32_t code) {
  if (keySize < 0 || keySize > MaxCryptoKeySize)
    throw EADLException(code, msg::SInvalidKeySize, {keySize, MaxCryptoKeySize});
}

void CheckKeyIndex(int32_t index, int32_t keySize, int32_t code) {
  if (index < 0 || index >= keySize)
    throw EADLException(code, cryptmsg::SInvalidCryptoKeyIndex, {index, keySize});
}

void CheckInitVectorIndex(int32_t index, int32_t code) {
  if (index < 0 || index >= MaxCryptoInitVectorSize)
    throw EADLException(code, cryptmsg::SInvalidInitVectorIndex, {index, MaxCryptoInitVectorSize});
}

void CheckInitVectorSize(int32_t size, int32_t code) {
  if (size > MaxCryptoInitVectorSize)
    throw EADLException(code, cryptmsg::SInvalidInitVectorIndex, {size, MaxCryptoInitVectorSize});
}

}  // namespace

TADLCryptoParamsEditor::TADLCryptoParamsEditor() : FPassword(GetDefaultCryptoPassword()) {
  FKeyInfo.KeySize = MaxCryptoKeySize;
}

TADLCryptoParamsEditor::~TADLCryptoParamsEditor() {
  rtl::SecureZero(FKeyInfo.Key.data(), FKeyInfo.Key.size());
  FKeyInfo.KeySize = 0;
  rtl::SecureZero(FInitVector.data(), FInitVector.size());
  rtl::WipeAnsiString(FPassword);
}

void TADLCryptoParamsEditor::ClearPassword() { rtl::WipeAnsiString(FPassword); }

void TADLCryptoParamsEditor::SetPassword(const rtl::AnsiString& value) {
  if (&value == &FPassword) return;
  ClearPassword();
  FPassword = value;
}

void TADLCryptoParamsEditor::Assign(const rtl::TPersistent& persistent) {
  const auto* editor = dynamic_cast<const TADLCryptoParamsEditor*>(&persistent);
  if (editor == nullptr || editor == this) return;
  const TADLCryptoParamsEditor& source = *editor;
  FKeyInfo = source.FKeyInfo;
  FInitVector = source.FInitVector;
  FInitVectorSize = source.FInitVectorSize;
  SetPassword(source.FPassword);
  FCryptoAlgorithm = source.FCryptoAlgorithm;
  FCryptoMode = source.FCryptoMode;
  FUseInitVector = source.FUseInitVector;
}

TADLCryptoInfo TADLCryptoParamsEditor::GetCryptoParams() const {
  TADLCryptoInfo info;
  info.KeyInfo = FKeyInfo;
  info.InitVector = FInitVector;
  info.InitVectorSize = FInitVectorSize;
  info.Password = FPassword;
  info.CryptoAlgorithm = FCryptoAlgorithm;
  info.CryptoMode = FCryptoMode;
  info.UseInitVector = FUseInitVector;
  return info;
}

void TADLCryptoParamsEditor::SetCryptoParams(const TADLCryptoInfo& params) {
  FUseInitVector = params.UseInitVector;
  FKeyInfo = params.KeyInfo;
  FInitVector = params.InitVector;
  FInitVectorSize = params.InitVectorSize;
  SetPassword(params.Password);
  if (params.CryptoAlgorithm <= craDES_Triple_24) FCryptoAlgorithm = params.CryptoAlgorithm;
  if (params.CryptoMode <= acmCFS8) FCryptoMode = params.CryptoMode;
}

void TADLCryptoParamsEditor::SetKeySize(int32_t value) {
  CheckKeySize(value, 10720);
  FKeyInfo.KeySize = static_cast<uint16_t>(value);
  ClearPassword();
}

void TADLCryptoParamsEditor::SetKey(const void* key, int32_t keySize) {
  CheckKeySize(keySize, 10719);
  if (keySize > 0) std::memcpy(FKeyInfo.Key.data(), key, static_cast<std::size_t>(keySize));
  FKeyInfo.KeySize = static_cast<uint16_t>(keySize);
  ClearPassword();
}

uint8_t TADLCryptoParamsEditor::GetKeyValue(int32_t index) const {
  CheckKeyIndex(index, FKeyInfo.KeySize, 10721);
  return FKeyInfo.Key[static_cast<std::size_t>(index)];
}

void TADLCryptoParamsEditor::SetKeyValue(int32_t index, uint8_t value) {
  CheckKeyIndex(index, FKeyInfo.KeySize, 10722);
  FKeyInfo.Key[static_cast<std::size_t>(index)] = value;
  ClearPassword();
}

void TADLCryptoParamsEditor::MakeRandomKey(int32_t keySize) {
  CheckKeySize(keySize, 10723);
  FKeyInfo.KeySize = static_cast<uint16_t>(keySize);
  GenerateRandomBytes(FKeyInfo.Key.data(), keySize);
  ClearPassword();
}

uint8_t TADLCryptoParamsEditor::GetInitVectorValue(int32_t index) const {
  CheckInitVectorIndex(index, 10717);
  return FInitVector[static_cast<std::size_t>(index)];
}

void TADLCryptoParamsEditor::SetInitVectorValue(int32_t index, uint8_t value) {
  CheckInitVectorIndex(index, 10718);
  FInitVector[static_cast<std::size_t>(index)] = value;
  if (index >= FInitVectorSize) FInitVectorSize = static_cast<uint16_t>(index + 1);
  FUseInitVector = true;
}

void TADLCryptoParamsEditor::SetInitVector(const void* vector, uint16_t vectorSize) {
  CheckInitVectorSize(vectorSize, 11985);
  if (vectorSize > 0) std::memcpy(FInitVector.data(), vector, vectorSize);
  FInitVectorSize = vectorSize;
  FUseInitVector = true;
}

void TADLCryptoParamsEditor::MakeRandomInitVector() { MakeRandomInitVector(MaxCryptoInitVectorSize); }

void TADLCryptoParamsEditor::MakeRandomInitVector(uint16_t vectorSize) {
  CheckInitVectorSize(vectorSize, 11984);
  GenerateRandomBytes(FInitVector.data(), vectorSize);
  FInitVectorSize = vectorSize;
  FUseInitVector = true;
}

}  // namespace adl
