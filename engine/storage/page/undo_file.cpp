#include "engine/storage/page/undo_file.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string_view>
#include <thread>

#include "engine/core/text/name_hash.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/text/code_page.h"

namespace adl {

namespace {

constexpr std::array<uint8_t, 8> UndoSignature = {'A', 'D', 'L', 'U', 'N', 'D', 'O', 0};
constexpr uint32_t UndoFormat = 2;
// Entry kinds.
constexpr uint32_t ukBytes = 1;
constexpr uint32_t ukTakenPage = 2;
constexpr uint32_t ukEnd = 3;
// The byte the owner keeps locked while it lives, and the byte a process
// holds while it looks at a file it does not own (taken before the owner's):
// holding the second, a process that finds the first locked knows the owner
// lives, since no other process can be taking the commit back meanwhile.
constexpr int64_t OwnerLockByte = 0;
constexpr int64_t TakerLockByte = 1;

std::u16string UndoPrefix(const std::u16string& databaseFileName) {
  return std::filesystem::path(rtl::WideToUtf8(databaseFileName)).filename().u16string() + u".undo.";
}

void WriteHeader(std::span<uint8_t> header) {
  rtl::TByteWriter writer(header);
  writer.WriteBytes(UndoSignature);
  writer.Write<uint32_t>(UndoFormat);
  writer.Write<uint32_t>(CalcCRC32(0, header.data(), 12));
}

// An entry's head; its checksum covers the head's first 24 bytes and the
// bytes that follow it.
void WriteEntryHead(std::span<uint8_t> head, uint32_t kind, int64_t position, uint64_t commit,
                    std::span<const uint8_t> bytes) {
  rtl::TByteWriter writer(head);
  writer.Write<uint32_t>(kind);
  writer.Write<uint32_t>(static_cast<uint32_t>(bytes.size()));
  writer.Write<int64_t>(position);
  writer.Write<uint64_t>(commit);
  uint32_t crc = CalcCRC32(0, head.data(), 24);
  crc = CalcCRC32(crc, bytes.data(), static_cast<int32_t>(bytes.size()));
  writer.Write<uint32_t>(crc);
}

struct TRecord {
  uint32_t Kind;
  int64_t Position;
  std::span<const uint8_t> Bytes;
};

// The records of the running commit, none when the commit is complete;
// false when the file cannot be read whole: a header or entry that does not
// check out, or records with no end entry counting them.
bool ParseRecords(std::span<const uint8_t> content, std::vector<TRecord>& records) {
  // Made, and its owner gone before its header was written.
  if (content.empty()) return true;
  if (content.size() < TADLUndoFile::HeaderSize) return false;
  std::array<uint8_t, TADLUndoFile::HeaderSize> header{};
  WriteHeader(header);
  if (!std::equal(header.begin(), header.end(), content.begin())) return false;
  std::size_t at = TADLUndoFile::HeaderSize;
  uint64_t commit = 0;
  for (;;) {
    if (content.size() - at < TADLUndoFile::EntryHeadSize) return false;
    rtl::TByteReader head(content.subspan(at, TADLUndoFile::EntryHeadSize));
    TRecord record{};
    record.Kind = head.Read<uint32_t>();
    const uint32_t length = head.Read<uint32_t>();
    record.Position = head.Read<int64_t>();
    const uint64_t entryCommit = head.Read<uint64_t>();
    const uint32_t crc = head.Read<uint32_t>();
    if (length > content.size() - at - TADLUndoFile::EntryHeadSize) return false;
    record.Bytes = content.subspan(at + TADLUndoFile::EntryHeadSize, length);
    uint32_t expected = CalcCRC32(0, content.data() + at, 24);
    expected = CalcCRC32(expected, record.Bytes.data(), static_cast<int32_t>(length));
    // An entry of an earlier commit, left behind the running one's, ends
    // the walk as damage does: the running commit has no end entry.
    if (crc != expected || (at > TADLUndoFile::HeaderSize && entryCommit != commit)) return false;
    commit = entryCommit;
    at += TADLUndoFile::EntryHeadSize + length;
    if (record.Kind == ukEnd) return record.Position == static_cast<int64_t>(records.size());
    // A position that no page or byte of a database can have is damage too:
    // it would be written or freed as such.
    const bool placed = record.Kind == ukBytes ? record.Position >= 0
                        : record.Kind == ukTakenPage
                            ? record.Position >= 0 && record.Position <= INT32_MAX && record.Bytes.empty()
                            : false;
    if (!placed) return false;
    records.push_back(record);
  }
}

// The taker byte, once no other process looks at the file or takes its
// commit back; false after 30 s.
bool WaitForTakerLock(rtl::TFileHandle& handle) {
  for (int attempt = 0; attempt < 3000; ++attempt) {
    if (handle.LockFile(TakerLockByte, 1)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
  // The header and the end of no commit, in one write.
  std::array<uint8_t, IdleSize> idle{};
  WriteHeader(std::span(idle).first<HeaderSize>());
  WriteEntryHead(std::span(idle).subspan<HeaderSize>(), ukEnd, 0, 0, {});
  handle->Write(idle.data(), IdleSize, 0);
  FHandle = std::move(handle);
}

void TADLUndoFile::Begin() {
  Open();
  ++FCommit;
  FEnd = HeaderSize;
  FCount = 0;
}

void TADLUndoFile::Append(uint32_t kind, std::span<const TKept> records) {
  if (records.empty()) return;
  int64_t size = 0;
  for (const TKept& record : records) size += EntryHeadSize + static_cast<int64_t>(record.Bytes.size());
  int64_t endAt = FEnd + size;
  uint32_t count = FCount + static_cast<uint32_t>(records.size());
  // Records that lie with their end entry inside one memory page of the file
  // go in one write over the last end entry: the system copies a write into
  // one page of the file whole or not at all, so long as the source lies in
  // one memory page of the process too (the staging buffer, aligned to a
  // page). The file reads as without the records or as with them.
  if (FEnd / SwitchPageSize == (endAt + EntryHeadSize - 1) / SwitchPageSize) {
    auto at = FStaging.begin();
    for (const TKept& record : records) {
      WriteEntryHead(std::span(at, EntryHeadSize), kind, record.Position, FCommit, record.Bytes);
      at = std::copy(record.Bytes.begin(), record.Bytes.end(), at + EntryHeadSize);
    }
    WriteEntryHead(std::span(at, EntryHeadSize), ukEnd, static_cast<int64_t>(count), FCommit, {});
    FHandle->Write(FStaging.data(), size + EntryHeadSize, FEnd);
    FEnd = endAt;
    FCount = count;
    return;
  }
  // Longer writes: the first record's bytes and, behind them, the other
  // records and the end entry that counts them all go first, behind the
  // last end entry, which still ends the file; only then does the first
  // record's head replace that end entry. A write the process's end cuts
  // short anywhere thus leaves the records before it readable, and a record
  // is never counted before it is written. The head's write is the switch:
  // it must not be cut itself, so no end entry (where a head goes next) is
  // let cross a memory page of the file, whose writes the system stops only
  // between pages; an empty record moves one that would.
  const bool shifted = endAt / SwitchPageSize != (endAt + EntryHeadSize - 1) / SwitchPageSize;
  if (shifted) {
    WriteEntryHead(FShift, ukBytes, 0, FCommit, {});
    endAt += EntryHeadSize;
    ++count;
  }
  WriteEntryHead(FEndEntry, ukEnd, static_cast<int64_t>(count), FCommit, {});
  FHeads.resize(records.size() - 1);
  FPieces.assign(1, records[0].Bytes);
  for (std::size_t i = 1; i < records.size(); ++i) {
    WriteEntryHead(FHeads[i - 1], kind, records[i].Position, FCommit, records[i].Bytes);
    FPieces.push_back(FHeads[i - 1]);
    FPieces.push_back(records[i].Bytes);
  }
  if (shifted) FPieces.push_back(FShift);
  FPieces.push_back(FEndEntry);
  FHandle->WriteGathered(FPieces, FEnd + EntryHeadSize);
  WriteEntryHead(FHead, kind, records[0].Position, FCommit, records[0].Bytes);
  FHandle->Write(FHead.data(), EntryHeadSize, FEnd);
  FEnd = endAt;
  FCount = count;
}

void TADLUndoFile::KeepBytes(int64_t position, std::span<const uint8_t> bytes) {
  const TKept record{position, bytes};
  Append(ukBytes, {&record, 1});
}

void TADLUndoFile::KeepAll(std::span<const TKept> records) { Append(ukBytes, records); }

void TADLUndoFile::KeepTakenPage(int32_t pageNo) {
  const TKept record{pageNo, {}};
  Append(ukTakenPage, {&record, 1});
}

void TADLUndoFile::Complete() {
  if (FCount == 0) return;
  // An end entry counting nothing, where the first record was.
  WriteEntryHead(std::span(FEndEntry), ukEnd, 0, FCommit, {});
  FHandle->Write(FEndEntry.data(), EntryHeadSize, HeaderSize);
  FEnd = HeaderSize;
  FCount = 0;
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

std::vector<std::pair<std::u16string, std::u16string>> TADLUndoFile::SetAsideOrphans(
    const std::u16string& databaseFileName, const std::u16string& keptFileName) {
  std::vector<std::pair<std::u16string, std::u16string>> kept;
  for (const std::u16string& name : FilesOf(databaseFileName)) {
    try {
      {
        rtl::TFileHandle handle(name, rtl::TFileMode{rtl::faReadWrite, rtl::fsDenyNone, rtl::fcOpenExisting, true});
        // A file whose owner lives belongs to a process that has the
        // database open: none has while it is rebuilt, but a copy's source.
        if (!handle.LockFile(TakerLockByte, 1) || !handle.LockFile(OwnerLockByte, 1)) continue;
      }
      if (keptFileName.empty()) {
        rtl::DeleteFile(name);
        continue;
      }
      // The owner's process id stays the end of the name.
      const std::u16string keptName = keptFileName + name.substr(name.rfind(u".undo."));
      rtl::RenameFile(name, keptName);
      kept.emplace_back(name, keptName);
    } catch (const rtl::EOSError&) {
      // Gone meanwhile, or not ours to move.
    }
  }
  return kept;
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
    // Another process taking its commit back is waited for, so that nobody
    // goes on to build on half a commit. The owner's byte is asked only
    // then: held, it is the owner's (this process's own file among them).
    // Whether a process of the owner's id runs is no test: one that ended
    // has given up its lock, yet is seen running until its parent reaps it.
    if (!WaitForTakerLock(*handle) || !handle->LockFile(OwnerLockByte, 1)) continue;
    std::vector<uint8_t> content(static_cast<std::size_t>(handle->Size()));
    content.resize(static_cast<std::size_t>(handle->Read(content.data(), static_cast<int64_t>(content.size()), 0)));
    std::vector<TRecord> records;
    if (!ParseRecords(content, records)) {
      result = rbDamaged;
      continue;
    }
    if (!records.empty()) {
      std::vector<int32_t> taken;
      for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->Kind == ukTakenPage)
          taken.push_back(static_cast<int32_t>(it->Position));
        else if (!it->Bytes.empty())
          target.Write(it->Position, it->Bytes);
      }
      target.Flush();
      // Cleared before the pages go back: once others may reuse them, the
      // old bytes must never be written again.
      std::array<uint8_t, EntryHeadSize> end{};
      WriteEntryHead(end, ukEnd, 0, 0, {});
      handle->Write(end.data(), EntryHeadSize, HeaderSize);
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
