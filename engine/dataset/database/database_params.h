// The parameter objects of the database component: lock retries, the
// options a file is created with, and the backup settings. Each keeps its
// values inside the ranges the engine accepts (the setters clamp or ignore,
// as written per property); GetX/SetX convert to and from the engine's
// records without clamping. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/compress/codecs.h"
#include "engine/core/session/session.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/crypto/database/params_editor.h"
#include "rtl/component/persistent.h"

namespace adl {

class TADLLockParamsEditor : public rtl::TPersistent {
public:
  void Assign(const rtl::TPersistent& source) override;
  const char* ClassName() const override { return "TADLLockParamsEditor"; }

  int32_t RetryCount() const { return FRetryCount; }
  void SetRetryCount(int32_t value);  // ignored unless > 0
  int32_t Delay() const { return FDelay; }
  void SetDelay(int32_t value);  // ignored unless >= 0
  TADLLockParams GetLockParams() const { return {FRetryCount, FDelay}; }
  void SetLockParams(const TADLLockParams& params);

private:
  int32_t FRetryCount = 1000;
  int32_t FDelay = 1;
};

class TADLOptionsEditor : public rtl::TPersistent {
public:
  // MaxSessionCount is the engine's session limit (405), at most 1000000.
  TADLOptionsEditor();
  void Assign(const rtl::TPersistent& source) override;
  const char* ClassName() const override { return "TADLOptionsEditor"; }

  uint32_t MaxSessionCount() const { return FOptions.MaxSessionCount; }
  void SetMaxSessionCount(uint32_t value);  // 1 .. 1000000
  uint32_t PageSize() const { return FOptions.PageSize; }
  void SetPageSize(uint32_t value);  // 128 .. 65535
  uint16_t ExtentPageCount() const { return FOptions.ExtentPageCount; }
  void SetExtentPageCount(uint32_t value);  // 4 .. 256
  uint32_t RandomSearchRetryCount() const { return FOptions.RandomSearchRetryCount; }
  void SetRandomSearchRetryCount(uint32_t value);  // 1 .. 100
  TADLOptions GetOptions() const { return FOptions; }
  void SetOptions(const TADLOptions& options) { FOptions = options; }

private:
  TADLOptions FOptions;
};

class TADLBackupParamsEditor : public rtl::TPersistent {
public:
  TADLBackupParamsEditor();
  void Assign(const rtl::TPersistent& source) override;
  const char* ClassName() const override { return "TADLBackupParamsEditor"; }

  TADLCompressionAlgorithm CompressionAlgorithm() const { return FCompressionAlgorithm; }
  void SetCompressionAlgorithm(TADLCompressionAlgorithm value) { FCompressionAlgorithm = value; }
  uint8_t CompressionMode() const { return FCompressionMode; }
  void SetCompressionMode(uint8_t value) { FCompressionMode = value; }
  int32_t BlockSize() const { return FBlockSize; }
  void SetBlockSize(int32_t value) { FBlockSize = value; }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string_view value) { FDescription = value; }
  TADLCryptoParamsEditor& CryptoParams() { return *FCryptoParams; }

private:
  TADLCompressionAlgorithm FCompressionAlgorithm = acaNone;
  uint8_t FCompressionMode = 1;
  int32_t FBlockSize = 102400;
  std::u16string FDescription;
  std::unique_ptr<TADLCryptoParamsEditor> FCryptoParams;
};

}  // namespace adl
