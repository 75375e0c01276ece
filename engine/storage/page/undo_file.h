// TADLUndoFile: what a commit of this process needs to be taken back should
// the process end before the commit is complete, kept in a file beside the
// database ("<database file>.undo.<process id>"; format in
// docs/undo-file.md). The process holds a byte lock on the file while it
// lives, so that another process recognises a file whose owner died.
//
// A commit starts with Begin; before each write over bytes the database's
// readers can see, the bytes as stored go to the file (KeepBytes), and the
// pages the commit took for new data are listed (KeepTakenPage); Complete
// marks the commit whole. A file left marked running holds an interrupted
// commit: RollBack, run by whichever process finds it first, writes the
// kept bytes back, newest first.
//
// Threads: one commit at a time (the page manager serialises them).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rtl {
class TFileHandle;
}

namespace adl {

class TADLUndoFile {
public:
  // The owner's file of the database fileName, made and locked at the first
  // Begin.
  explicit TADLUndoFile(std::u16string databaseFileName);
  ~TADLUndoFile();
  TADLUndoFile(const TADLUndoFile&) = delete;
  TADLUndoFile& operator=(const TADLUndoFile&) = delete;

  // Bytes as stored at a position of the database file.
  struct TKept {
    int64_t Position;
    std::span<const uint8_t> Bytes;
  };

  void Begin();
  void KeepBytes(int64_t position, std::span<const uint8_t> bytes);
  // Several records in the writes of one (a run of pages written at once).
  void KeepAll(std::span<const TKept> records);
  void KeepTakenPage(int32_t pageNo);
  void Complete();

  // What the rollback of an interrupted commit needs from the database.
  struct TTarget {
    std::function<void(int64_t position, std::span<const uint8_t> bytes)> Write;
    // After the writes, before the file is cleared.
    std::function<void()> Flush;
    std::function<void(const std::vector<int32_t>& pages)> FreePages;
  };
  enum TRollBack { rbNothing, rbRolledBack, rbDamaged };
  // Rolls back every interrupted commit of the database whose process is
  // gone; rbDamaged when one of them cannot be read whole (its file stays).
  static TRollBack RollBackOrphans(const std::u16string& databaseFileName, const TTarget& target);
  // The undo files of the database, with or without a live owner.
  static std::vector<std::u16string> FilesOf(const std::u16string& databaseFileName);
  // Once a rebuilt file has replaced the database file, the undo files
  // whose owner is gone describe the old file, and written back into the
  // new one they would damage it: they follow the old file where it is
  // kept (as keptFileName's undo files), else they go. Returns the pairs
  // of old and new names of the files kept.
  static std::vector<std::pair<std::u16string, std::u16string>> SetAsideOrphans(
      const std::u16string& databaseFileName, const std::u16string& keptFileName);

  static constexpr int32_t HeaderSize = 16;
  static constexpr int32_t EntryHeadSize = 28;
  // A file with no commit to take back: the header and an end entry.
  static constexpr int32_t IdleSize = HeaderSize + EntryHeadSize;
  // The unit the system writes a file in without stopping midway: no end
  // entry crosses one.
  static constexpr int64_t SwitchPageSize = 4096;

private:
  void Open();
  void Append(uint32_t kind, std::span<const TKept> records);

  std::u16string FFileName;
  std::unique_ptr<rtl::TFileHandle> FHandle;
  // The running commit's number (its entries carry it), where its next
  // record goes, and how many entries it has written (empty ones included).
  uint64_t FCommit = 0;
  int64_t FEnd = HeaderSize;
  uint32_t FCount = 0;
  // Aligned so that each lies in one memory page of the process: a write
  // from it is not cut short by a fault between two. The staging buffer
  // holds a record written in one write.
  alignas(SwitchPageSize) std::array<uint8_t, SwitchPageSize> FStaging{};
  alignas(32) std::array<uint8_t, EntryHeadSize> FHead{};
  std::array<uint8_t, EntryHeadSize> FEndEntry{};
  std::array<uint8_t, EntryHeadSize> FShift{};
  // The heads of a longer write's records after its first, and its pieces;
  // kept to spare an allocation each.
  std::vector<std::array<uint8_t, EntryHeadSize>> FHeads;
  std::vector<std::span<const uint8_t>> FPieces;
};

}  // namespace adl
