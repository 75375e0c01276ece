// TADLFileStream: an engine stream over a file opened by an 8-bit (ANSI) or
// a UTF-16 name with the platform's open-mode numbers (rtl/file_handle.h).
//
// Mode fmCreate creates or empties the file for reading and writing. The
// 8-bit name opens with the platform's file-open rules, where fmCreate and
// share bits 0 deny others everything. The UTF-16 name opens as the system's
// wide-name creation call does: shared with nobody when bit 0x10 is set,
// with readers when bit 0x20 is set, with everyone otherwise. A failed
// create raises 10104, a failed open 10105. Read and Write count a failing
// system call as 0 bytes moved; SetSize raises the system's error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/stream/engine_stream.h"
#include "rtl/file/file_handle.h"
#include "rtl/stream/file_stream.h"

namespace adl {

class TADLFileStream : public TADLStream {
public:
  TADLFileStream(std::string_view fileName, uint16_t mode);
  TADLFileStream(std::u16string_view fileName, uint16_t mode);
  ~TADLFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // A negative target leaves the position and returns -1.
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  // A position beyond the new size moves to the new end.
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return FFile->Size(); }

  rtl::TFileHandle& Handle() { return *FFile; }
  const std::string& FileName() const { return FFileName; }
  const std::u16string& UnicodeFileName() const { return FUnicodeFileName; }
  uint16_t Mode() const { return FMode; }

private:
  TADLFileStream(std::string fileName, std::u16string unicodeFileName, uint16_t mode,
                 const rtl::TFileMode& fileMode);

  std::unique_ptr<rtl::TFileHandle> FFile;
  std::unique_ptr<rtl::THandleStream> FStream;
  std::string FFileName;
  std::u16string FUnicodeFileName;
  uint16_t FMode;
};

}  // namespace adl
