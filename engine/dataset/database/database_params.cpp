/*
 * Holds the range checks and copy rules of the lock, options and backup parameter objects. A value
 * out of range never raises: the lock setters leave the field as it was, the options setters move
 * the value to the nearest bound. Assign copies from an object of the same class and hands another
 * source to rtl::TPersistent::Assign.
 */
#include "engine/dataset/database/database_params.h"

#include <algorithm>

#include "engine/core/system/constants.h"

namespace adl {
namespace {

constexpr uint32_t MaxSessionCountLimit = 1000000;

}  // namespace

void TADLLockParamsEditor::Assign(const rtl::TPersistent& source) {
  if (const auto* other = dynamic_cast<const TADLLockParamsEditor*>(&source)) {
    FRetryCount = other->FRetryCount;
    FDelay = other->FDelay;
    return;
  }
  rtl::TPersistent::Assign(source);
}

void TADLLockParamsEditor::SetRetryCount(int32_t value) {
  if (value > 0) FRetryCount = value;
}

void TADLLockParamsEditor::SetDelay(int32_t value) {
  if (value >= 0) FDelay = value;
}

void TADLLockParamsEditor::SetLockParams(const TADLLockParams& params) {
  FRetryCount = params.RetryCount;
  FDelay = params.Delay;
}

TADLOptionsEditor::TADLOptionsEditor() {
  // The adl:: is needed: inside the class the plain name means the MaxSessionCount() method, which
  // hides the engine constant.
  FOptions.MaxSessionCount = std::min<uint32_t>(static_cast<uint32_t>(adl::MaxSessionCount), MaxSessionCountLimit);
  FOptions.PageSize = 4096;
  FOptions.ExtentPageCount = 8;
  FOptions.RandomSearchRetryCount = 10;
}

void TADLOptionsEditor::Assign(const rtl::TPersistent& source) {
  if (const auto* other = dynamic_cast<const TADLOptionsEditor*>(&source)) {
    FOptions = other->FOptions;
    return;
  }
  rtl::TPersistent::Assign(source);
}

void TADLOptionsEditor::SetMaxSessionCount(uint32_t value) {
  FOptions.MaxSessionCount = std::clamp<uint32_t>(value, 1, MaxSessionCountLimit);
}

void TADLOptionsEditor::SetPageSize(uint32_t value) { FOptions.PageSize = std::clamp<uint32_t>(value, 128, 65535); }

void TADLOptionsEditor::SetExtentPageCount(uint32_t value) {
  // The clamp works on the 32-bit value before it is narrowed, so 65537 becomes 256; narrowed
  // first, it would wrap to 1 and end as 4.
  FOptions.ExtentPageCount = static_cast<uint16_t>(std::clamp<uint32_t>(value, 4, 256));
}

void TADLOptionsEditor::SetRandomSearchRetryCount(uint32_t value) {
  FOptions.RandomSearchRetryCount = std::clamp<uint32_t>(value, 1, 100);
}

TADLBackupParamsEditor::TADLBackupParamsEditor() : FCryptoParams(std::make_unique<TADLCryptoParamsEditor>()) {}

void TADLBackupParamsEditor::Assign(const rtl::TPersistent& source) {
  if (const auto* other = dynamic_cast<const TADLBackupParamsEditor*>(&source)) {
    FCompressionAlgorithm = other->FCompressionAlgorithm;
    FCompressionMode = other->FCompressionMode;
    FBlockSize = other->FBlockSize;
    FDescription = other->FDescription;
    // The crypto values are copied into this object's own editor. The pointer stays, so the two
    // objects never share one editor.
    FCryptoParams->Assign(*other->FCryptoParams);
    return;
  }
  rtl::TPersistent::Assign(source);
}

}  // namespace adl
