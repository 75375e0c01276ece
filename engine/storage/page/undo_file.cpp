#include "engine/storage/page/undo_file.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "engine/core/text/name_hash.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

constexpr std::array<uint8_t, 8> UndoSignature = {'A', 'D', 'L', 'U', 'N', 'D', 'O', 0};
constexpr uint32_t UndoFormat = 1;
// Header states.
constexpr uint32_t usIdle = 0;
constexpr uint32_t usRunning = 1;
// Record kinds.
constexpr uint32_t ukBytes = 1;
constexpr uint32_t ukTakenPage = 2;
// The byte the owner keeps locked while it lives.
constexpr int64_t OwnerLockByte = 0;

std::u16string UndoPrefix(const std::u16string& databaseFileName) {
  return std::filesystem::path(rtl::WideToUtf8(databaseFileName)).filename().u16string() + u".undo.";
}

// The header's checksum covers every field but itself (bytes 20 to 23).
uint32_t HeaderChecksum(std::span<const uint8_t> header) {
  uint32_t crc = CalcCRC32(0, header.data(), 20);
  return CalcCRC32(crc, header.data() + 24, TADLUndoFile::HeaderSize - 24);
}

void WriteRecordHead(std::span<uint8_t> head, uint32_t kind, int64_t position, std::span<const uint8_t> bytes) {
  rtl::TByteWriter writer(head);
  writer.Write<uint32_t>(kind);
  writer.Write<uint32_t>(static_cast<uint32_t>(bytes.size()));
  writer.Write<int64_t>(position);
  uint32_t crc = CalcCRC32(0, head.data(), 16);
  crc = CalcCRC32(crc, bytes.data(), static_cast<int32_t>(bytes.size()));
  writer.Write<uint32_t>(crc);
}

void WriteUndoHeader(rtl::TFileHandle& handle, uint32_t state, uint32_t count, int64_t end) {
  std::array<uint8_t, TADLUndoFile::HeaderSize> header{};
  rtl::TByteWriter writer(header);
  writer.WriteBytes(UndoSignature);
  writer.Write<uint32_t>(UndoFormat);
  writer.Write<uint32_t>(state);
  writer.Write<uint32_t>(count);
  writer.Write<uint32_t>(0);
  writer.Write<uint64_t>(static_cast<uint64_t>(end));
  const uint32_t checksum = HeaderChecksum(header);
  rtl::TByteWriter at(std::span<uint8_t>(header).subspan(20, 4));
  at.Write<uint32_t>(checksum);
  handle.Write(header.data(), TADLUndoFile::HeaderSize, 0);
}

struct TRecord {
  uint32_t Kind;
  int64_t Position;
  std::span<const uint8_t> Bytes;
};

// The records of a running commit, or nullopt-like false when the file
// cannot be read whole: a header or record that does not check out.
bool ParseRecords(std::span<const uint8_t> content, bool& running, std::vector<TRecord>& records) {
  running = false;
  if (content.empty()) return true;
  if (content.size() < TADLUndoFile::HeaderSize) return false;
  rtl::TByteReader reader(content.first(TADLUndoFile::HeaderSize));
  std::array<uint8_t, 8> signature{};
  for (uint8_t& byte : signature) byte = reader.Read<uint8_t>();
  const uint32_t format = reader.Read<uint32_t>();
  const uint32_t state = reader.Read<uint32_t>();
  const uint32_t count = reader.Read<uint32_t>();
  const uint32_t checksum = reader.Read<uint32_t>();
  const uint64_t end = reader.Read<uint64_t>();
  if (signature != UndoSignature || format != UndoFormat ||
      checksum != HeaderChecksum(content.first(TADLUndoFile::HeaderSize)))
    return false;
  if (state == usIdle) return true;
  if (state != usRunning || end > content.size() || end < TADLUndoFile::HeaderSize) return false;
  running = true;
  std::size_t at = TADLUndoFile::HeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + TADLUndoFile::RecordHeadSize > end) return false;
    rtl::TByteReader head(content.subspan(at, TADLUndoFile::RecordHeadSize));
    TRecord record{};
    record.Kind = head.Read<uint32_t>();
    const uint32_t length = head.Read<uint32_t>();
    record.Position = head.Read<int64_t>();
    const uint32_t crc = head.Read<uint32_t>();
    at += TADLUndoFile::RecordHeadSize;
    if (length > end - at) return false;
    record.Bytes = content.subspan(at, length);
    uint32_t expected = CalcCRC32(0, content.data() + at - TADLUndoFile::RecordHeadSize, 16);
    expected = CalcCRC32(expected, record.Bytes.data(), static_cast<int32_t>(length));
    if (crc != expected || (record.Kind != ukBytes && record.Kind != ukTakenPage)) return false;
    at += length;
    records.push_back(record);
  }
  return at == end;
}

}  // namespace

TADLUndoFile::TADLUndoFile(std::u16string databaseFileName) {
  const std::filesystem::path path(rtl::WideToUtf8(databaseFileName));
  FFileName = (path.parent_path() / std::filesystem::path(UndoPrefix(databaseFileName) +
                                                          rtl::Utf8ToWide(std::to_string(::getpid()))))
                  .u16string();
}

TADLUndoFile::~TADLUndoFile() {
  if (FHandle == nullptr) return;
  // Nothing to undo is left behind by a process that ends normally.
  FHandle.reset();
  try {
    rtl::DeleteFile(FFileName);
  } catch (const rtl::Exception&) {
    // Left idle: the next process to look deletes it.
  }
}

void TADLUndoFile::Open() {
  if (FHandle != nullptr) return;
  // A file of this name was left by an earlier process of the same id: the
  // database's open has rolled back what it held, so it is started anew.
  auto handle = std::make_unique<rtl::TFileHandle>(
      FFileName, rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcCreateAlways, true});
  if (!handle->LockFile(OwnerLockByte, 1)) throw rtl::EOSError(u"lock " + FFileName, EBUSY);
  FHandle = std::move(handle);
  WriteHeader(usIdle);
}

void TADLUndoFile::WriteHeader(uint32_t state) { WriteUndoHeader(*FHandle, state, FCount, FEnd); }

void TADLUndoFile::Begin() {
  Open();
  FEnd = HeaderSize;
  FCount = 0;
}

void TADLUndoFile::KeepBytes(int64_t position, std::span<const uint8_t> bytes) {
  // The record first, then the header that counts it: a header never
  // names a record not yet written.
  FBuffer.resize(RecordHeadSize);
  WriteRecordHead(FBuffer, ukBytes, position, bytes);
  const std::span<const uint8_t> pieces[] = {FBuffer, bytes};
  FHandle->WriteGathered(pieces, FEnd);
  FEnd += RecordHeadSize + static_cast<int64_t>(bytes.size());
  ++FCount;
  WriteHeader(usRunning);
}

void TADLUndoFile::KeepTakenPage(int32_t pageNo) {
  FBuffer.resize(RecordHeadSize);
  WriteRecordHead(FBuffer, ukTakenPage, pageNo, {});
  FHandle->Write(FBuffer.data(), RecordHeadSize, FEnd);
  FEnd += RecordHeadSize;
  ++FCount;
  WriteHeader(usRunning);
}

void TADLUndoFile::Complete() {
  if (FCount == 0) return;
  FEnd = HeaderSize;
  FCount = 0;
  WriteHeader(usIdle);
}

std::vector<std::u16string> TADLUndoFile::FilesOf(const std::u16string& databaseFileName) {
  const std::filesystem::path path(rtl::WideToUtf8(databaseFileName));
  const std::u16string prefix = UndoPrefix(databaseFileName);
  std::vector<std::u16string> files;
  std::error_code error;
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::u16string name = entry.path().filename().u16string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      continue;
    files.push_back(entry.path().u16string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TADLUndoFile::TRollBack TADLUndoFile::RollBackOrphans(const std::u16string& databaseFileName,
                                                      const TTarget& target) {
  TRollBack result = rbNothing;
  for (const std::u16string& name : FilesOf(databaseFileName)) {
    std::unique_ptr<rtl::TFileHandle> handle;
    try {
      handle = std::make_unique<rtl::TFileHandle>(
          name, rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcOpenExisting, true});
    } catch (const rtl::EOSError&) {
      continue;  // gone meanwhile, or not ours to write
    }
    // Its owner lives (this process's own file among them).
    if (!handle->LockFile(OwnerLockByte, 1)) continue;
    std::vector<uint8_t> content(static_cast<std::size_t>(handle->Size()));
    content.resize(static_cast<std::size_t>(handle->Read(content.data(), static_cast<int64_t>(content.size()), 0)));
    bool running = false;
    std::vector<TRecord> records;
    if (!ParseRecords(content, running, records)) {
      result = rbDamaged;
      continue;
    }
    if (running) {
      std::vector<int32_t> taken;
      for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->Kind == ukBytes)
          target.Write(it->Position, it->Bytes);
        else
          taken.push_back(static_cast<int32_t>(it->Position));
      }
      target.Flush();
      // Cleared before the pages go back: once others may reuse them, the
      // old bytes must never be written again.
      WriteUndoHeader(*handle, usIdle, 0, HeaderSize);
      if (!taken.empty()) target.FreePages(taken);
      if (result == rbNothing) result = rbRolledBack;
    }
    handle.reset();
    try {
      rtl::DeleteFile(name);
    } catch (const rtl::Exception&) {
      // Idle: the next look passes over it.
    }
  }
  return result;
}

}  // namespace adl
