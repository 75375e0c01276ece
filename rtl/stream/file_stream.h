// Streams over files: THandleStream over an open TFileHandle (not owned),
// TFileStream opening its own by name with the platform's open-mode numbers
// (rtl/file_handle.h: fmCreate, fmOpenRead/Write/ReadWrite, fmShare...).
//
// The stream keeps its own position and transfers with positioned reads and
// writes. An OS failure during Read, Write or SetSize raises EOSError; a
// failed open raises EFCreateError or EFOpenError carrying the OS error code.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rtl/file/file_handle.h"
#include "rtl/stream/stream.h"

namespace rtl {

class EFileStreamError : public EStreamError {
public:
  EFileStreamError(std::u16string message, int errorCode)
      : EStreamError(std::move(message)), FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }
  const char* ClassName() const noexcept override { return "EFileStreamError"; }

private:
  int FErrorCode;
};
RTL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)  // "Cannot create file \"%s\". %s"
RTL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)    // "Cannot open file \"%s\". %s"

class THandleStream : public TStream {
public:
  explicit THandleStream(TFileHandle& handle) : FHandle(&handle) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // A negative target leaves the position and returns -1.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FHandle->Size(); }

  TFileHandle& Handle() { return *FHandle; }

protected:
  THandleStream() = default;
  void SetHandle(TFileHandle& handle) { FHandle = &handle; }

private:
  TFileHandle* FHandle = nullptr;
  int64_t FPosition = 0;
};

class TFileStream : public THandleStream {
public:
  TFileStream(std::u16string_view fileName, uint16_t mode);
  // An 8-bit name is ANSI text.
  TFileStream(std::string_view ansiFileName, uint16_t mode);
  ~TFileStream() override;

  const std::u16string& FileName() const { return FFile->FileName(); }

private:
  std::unique_ptr<TFileHandle> FFile;
};

}  // namespace rtl
