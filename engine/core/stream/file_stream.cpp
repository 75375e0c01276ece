/*
 * Turns an open-mode number into access, sharing and creation choices, opens the file with them
 * and forwards stream calls to a handle stream on it. Both public constructors convert the name to
 * the other encoding and meet in the private one, which opens by the UTF-16 name whichever was
 * given. The mode is translated first, so a mode refused there never reaches the file.
 */
#include "engine/core/stream/file_stream.h"

#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

bool IsCreateMode(uint16_t mode) { return (mode & rtl::fmCreate) == rtl::fmCreate; }

// The wide-name creation call's reading of an open mode.
rtl::TFileMode WideNameFileMode(uint16_t mode) {
  rtl::TFileMode result;
  // Bit 0x02 wins over 0x01, so both together still give read-write. Mode 0x22, for example, opens
  // an existing file for reading and writing while denying others writing.
  if (IsCreateMode(mode) || (mode & 0x02) != 0) {
    result.Access = rtl::faReadWrite;
  } else {
    result.Access = (mode & 0x01) != 0 ? rtl::faWrite : rtl::faRead;
  }
  // Bit 0x10 is tested first, so 0x30 is exclusive.
  if ((mode & 0x10) != 0) {
    result.Share = rtl::fsExclusive;
  } else {
    result.Share = (mode & 0x20) != 0 ? rtl::fsDenyWrite : rtl::fsDenyNone;
  }
  result.Creation = IsCreateMode(mode) ? rtl::fcCreateAlways : rtl::fcOpenExisting;
  return result;
}

// The platform's file-open rules; a mode they do not know fails as the open.
rtl::TFileMode AnsiNameFileMode(std::string_view fileName, uint16_t mode) {
  try {
    return rtl::FileModeFromOpenMode(mode);
  } catch (const rtl::EOSError&) {
    throw EADLException(10105, msg::SCannotOpenFile, {fileName, mode});
  }
}

}  // namespace

TADLFileStream::TADLFileStream(std::string_view fileName, uint16_t mode)
    : TADLFileStream(std::string(fileName), rtl::AnsiToWide(fileName), mode, AnsiNameFileMode(fileName, mode)) {}

TADLFileStream::TADLFileStream(std::u16string_view fileName, uint16_t mode)
    : TADLFileStream(rtl::WideToAnsi(fileName), std::u16string(fileName), mode, WideNameFileMode(mode)) {}

TADLFileStream::TADLFileStream(std::string fileName, std::u16string unicodeFileName, uint16_t mode,
                               const rtl::TFileMode& fileMode)
    : FFileName(std::move(fileName)), FUnicodeFileName(std::move(unicodeFileName)), FMode(mode) {
  try {
    FFile = std::make_unique<rtl::TFileHandle>(FUnicodeFileName, fileMode);
  } catch (const rtl::EOSError&) {
    if (IsCreateMode(mode)) throw EADLException(10104, msg::SCannotCreateFile, {FUnicodeFileName});
    throw EADLException(10105, msg::SCannotOpenFile, {FUnicodeFileName, mode});
  }
  // Needs the open handle object, so it comes after the open; declared after FFile, it is also
  // destroyed before it.
  FStream = std::make_unique<rtl::THandleStream>(*FFile);
}

TADLFileStream::~TADLFileStream() = default;

int64_t TADLFileStream::Read(void* buffer, int64_t count) {
  try {
    return FStream->Read(buffer, count);
  } catch (const rtl::EOSError&) {
    // The caller cannot tell this from the end of the file.
    return 0;
  }
}

int64_t TADLFileStream::Write(const void* buffer, int64_t count) {
  try {
    return FStream->Write(buffer, count);
  } catch (const rtl::EOSError&) {
    return 0;
  }
}

int64_t TADLFileStream::Seek(int64_t offset, rtl::TSeekOrigin origin) { return FStream->Seek(offset, origin); }

void TADLFileStream::SetSize(int64_t newSize) { FStream->SetSize(newSize); }

}  // namespace adl
