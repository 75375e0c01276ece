#include "rtl/stream/file_stream.h"

#include "rtl/text/code_page.h"
#include "rtl/text/format.h"

namespace rtl {

int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  int64_t n = FHandle->Read(buffer, count, FPosition);
  FPosition += n;
  return n;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  int64_t n = FHandle->Write(buffer, count, FPosition);
  FPosition += n;
  return n;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : (origin == soCurrent ? FPosition : FHandle->Size());
  if (base + offset < 0) return -1;
  FPosition = base + offset;
  return FPosition;
}

void THandleStream::SetSize(int64_t newSize) {
  FHandle->SetSize(newSize);
  if (FPosition > newSize) FPosition = newSize;
}

TFileStream::TFileStream(std::u16string_view fileName, uint16_t mode) {
  try {
    FFile = std::make_unique<TFileHandle>(fileName, FileModeFromOpenMode(mode));
  } catch (const EOSError& e) {
    std::u16string reason = SysErrorMessage(e.ErrorCode());
    if ((mode & fmCreate) == fmCreate) {
      throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {fileName, reason}),
                          e.ErrorCode());
    }
    throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {fileName, reason}), e.ErrorCode());
  }
  SetHandle(*FFile);
}

TFileStream::TFileStream(std::string_view ansiFileName, uint16_t mode)
    : TFileStream(AnsiToWide(ansiFileName), mode) {}

TFileStream::~TFileStream() = default;

}  // namespace rtl
