// TProtection: see base/protection.h.
#include "engine/crypto/base/protection.h"

#include <algorithm>
#include <filesystem>

#include "engine/crypto/hash/crc_tables.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/messages.h"
#include "engine/crypto/base/stream_chunks.h"
#include "engine/crypto/format/string_format.h"
#include "rtl/file/file_handle.h"
#include "rtl/stream/file_stream.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

constexpr int32_t KChunkSize = 4096;

TProtectionProgress& ProgressEvent() {
  static TProtectionProgress event;
  return event;
}

void NotifyProgress(TProtection& sender, int64_t current, int64_t maximal) {
  if (ProgressEvent()) ProgressEvent()(sender, current, maximal);
}

// The chunk reports of the stream coding, passed on to the progress event.
class TEventProgress : public ICryptProgress {
public:
  explicit TEventProgress(TProtection& sender) : FSender(sender) {}
  void ReportProgress(int64_t min, int64_t max, int64_t pos) override {
    NotifyProgress(FSender, pos - min, max - min);
  }

private:
  TProtection& FSender;
};

// Linux names are case-sensitive, and one file can go by several names: the
// test is whether both names lead to one file, never how they are spelled.
bool SameFile(std::u16string_view source, std::u16string_view dest) {
  if (std::all_of(dest.begin(), dest.end(), [](char16_t c) { return c <= u' '; })) return true;
  if (source == dest) return true;
  std::error_code error;
  return std::filesystem::equivalent(rtl::WideToUtf8(source), rtl::WideToUtf8(dest), error);
}

// BeginCoding, `work`, EndCoding; EndCoding also when `work` raises.
template <class Work>
void Coding(TProtection& p, TPAction action, Work work) {
  p.BeginCoding(action);
  rtl::Finally(work, [&] { p.EndCoding(action); });
}

}  // namespace

void SetProtectionProgress(TProtectionProgress event) { ProgressEvent() = std::move(event); }

TProtection::TProtection(std::shared_ptr<TProtection> protection)
    : FProtection(std::move(protection)) {
  FActions.set();
}

TProtection::~TProtection() = default;

std::string_view TProtection::ClassName() const { return "TProtection"; }

uint16_t TProtection::Identity() const {
  const std::string_view name = ClassName();
  return static_cast<uint16_t>(~LibCRC16(0x1234, name.data(), static_cast<int32_t>(name.size())));
}

void TProtection::SetProtection(std::shared_ptr<TProtection> value) {
  if (value == FProtection) return;
  for (const TProtection* p = value.get(); p != nullptr; p = p->FProtection.get()) {
    if (p == this) throw EProtection(std::u16string(cryptmsg::SCircularProtection));
  }
  FProtection = std::move(value);
}

void TProtection::BeginCoding(TPAction action) {
  if (FProtection) FProtection->BeginCoding(action);
}

void TProtection::EndCoding(TPAction action) {
  if (FProtection) FProtection->EndCoding(action);
}

void TProtection::CodeChunk(void* buffer, int32_t size, TPAction action) {
  if (FProtection) FProtection->CodeChunk(buffer, size, action);
}

int32_t TProtection::CodeBuffer(void* buffer, int32_t size, TPAction action) {
  Coding(*this, action, [&] { CodeChunk(buffer, size, action); });
  return size;
}

void TProtection::CodeBytes(void* data, int32_t size, TPAction action) {
  auto* bytes = static_cast<uint8_t*>(data);
  Coding(*this, action, [&] {
    for (int32_t pos = 0; pos < size; pos += KChunkSize) {
      CodeChunk(bytes + pos, std::min(KChunkSize, size - pos), action);
    }
  });
}

void TProtection::CodeStream(rtl::TStream& source, rtl::TStream* dest, TPAction action,
                             int64_t dataSize) {
  if (dataSize < 0) {
    source.SetPosition(0);
    dataSize = source.Size();
  }
  // Coding ends where the source does.
  dataSize = std::min(dataSize, std::max<int64_t>(source.Size() - source.Position(), 0));
  rtl::TStream& target = dest ? *dest : source;
  int64_t targetPos = target.Position();
  TEventProgress progress(*this);
  Coding(*this, action, [&] {
    rtl::Finally(
        [&] {
          CodeStreamChunks(source, dataSize, KChunkSize, &progress, [&](uint8_t* data, int32_t size) {
            CodeChunk(data, size, action);
            if (action == paCalc) return;
            // The target may be the source itself: write at its own position,
            // then go on reading where the chunk ended.
            const int64_t next = source.Position();
            target.SetPosition(targetPos);
            target.WriteBuffer(data, size);
            targetPos += size;
            source.SetPosition(next);
          });
        },
        [&] { NotifyProgress(*this, 0, 0); });
  });
}

void TProtection::CodeFile(std::u16string_view source, std::u16string_view dest,
                           TPAction action) {
  if (action != paCalc && SameFile(source, dest)) {
    rtl::TFileStream file(source, rtl::fmOpenReadWrite);
    CodeStream(file, nullptr, action, file.Size());
    return;
  }
  rtl::TFileStream in(source, rtl::fmOpenRead | rtl::fmShareDenyNone);
  if (action == paCalc) {
    CodeStream(in, nullptr, action, in.Size());
    return;
  }
  rtl::TFileStream out(dest, rtl::fmCreate);
  CodeStream(in, &out, action, in.Size());
}

rtl::AnsiString TProtection::CodeAnsiString(const rtl::AnsiString& source, TPAction action,
                                            int32_t format) {
  if (source.empty()) return {};
  const auto length = static_cast<int32_t>(source.size());
  rtl::AnsiString bytes =
      action == paDecode ? TextFormatToBinary(source.data(), length, format) : source;
  CodeBytes(bytes.data(), static_cast<int32_t>(bytes.size()), action);
  if (action == paDecode) return bytes;
  return BinaryToTextFormat(bytes.data(), static_cast<int32_t>(bytes.size()), format);
}

}  // namespace adl
