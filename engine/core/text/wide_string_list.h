// TADLWideStringList: the engine's thread-safe list of UTF-16 strings (name
// lists, the SQL text of a query, table lists, scripts).
//
// Every public operation takes the list's own reader/writer lock (reads
// shared, the rest exclusive; the writing thread may read again); Lock and
// BeginUpdate hold it across several calls. OnChange runs after each
// changing operation (SetStrings, SetText, Clear, Assign, Add, Delete,
// LoadFromStream), also when it failed, outside the lock. Unicode says a
// string holds a character above U+00FF: the list is then saved as UTF-16
// LE with FF FE in front and without the last CR LF (kept after an empty
// last string), else as 8-bit text in the ANSI code page with every line
// ending in CR LF; 8-bit text that would not read back as the same list
// (characters outside the code page, FF FE in front) is saved as UTF-16
// too. Bad indexes are
// ignored (reads give the empty string). Dropped strings are wiped while
// encryption is in use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "rtl/component/persistent.h"
#include "rtl/stream/stream.h"

namespace rtl {
class TStrings;
}

namespace adl {

class TADLWideStringList : public rtl::TPersistent {
public:
  // size empty strings; the slots grow and shrink by the containers' policy
  // (engine/core/containers.h) with these steps.
  explicit TADLWideStringList(int32_t size = 0, int32_t defaultAllocBy = 10, int32_t maximumAllocBy = 1000);
  ~TADLWideStringList() override;

  int32_t Count() const;
  bool Unicode() const;
  void SetSize(int32_t newSize);

  std::u16string Strings(int32_t index) const;
  void SetStrings(int32_t index, std::u16string_view value);
  // Every string followed by CR LF.
  std::u16string Text() const;
  // Lines end at CR LF, CR, LF or U+0000; a break at the very end adds no
  // empty line. Unicode is set from the whole text (an empty text leaves it).
  void SetText(std::u16string_view value);
  void Clear();

  // From another TADLWideStringList or a runtime string list; a null source
  // raises 11947, any other class 11946.
  void Assign(const rtl::TPersistent& source) override;
  void Assign(const rtl::TPersistent* source);
  // Replaces the whole list by copies of strings, as one change. The slots
  // and their strings' storage are reused, so a text replaced by one of a
  // similar size allocates nothing.
  void AssignStrings(std::span<const std::u16string> strings);
  // The new index; -1 when addIfNotExists finds an equal string (exact).
  int32_t Add(std::u16string_view value, bool addIfNotExists = false);
  void Delete(int32_t index);
  // Deletes the first exactly equal string; no OnChange.
  void Remove(std::u16string_view value);
  int32_t IndexOf(std::u16string_view value) const;
  // Case-insensitive collation order; no OnChange (12130 should a partition
  // make no progress).
  void Sort();

  void Lock(bool exclusive) { FThreadSync.Lock(exclusive); }
  void Unlock() { FThreadSync.Unlock(); }
  void BeginUpdate() { FThreadSync.Lock(true); }
  void EndUpdate() { FThreadSync.Unlock(); }

  // Everything from the stream's position to its end (read code 11949).
  void LoadFromStream(rtl::TStream& stream);
  // Write codes 11950 (FF FE), 11951 (UTF-16 text), 11953 (8-bit text).
  void SaveToStream(rtl::TStream& stream);
  // Opened denying others write access / created anew; an 8-bit name is ANSI.
  void LoadFromFile(std::u16string_view fileName);
  void LoadFromFile(std::string_view fileName);
  void SaveToFile(std::u16string_view fileName);
  void SaveToFile(std::string_view fileName);

  // Appends every string; a null destination raises 12110. Takes no lock.
  void ExportToTstrings(rtl::TStrings* destination) const;

  rtl::TNotifyEvent OnChange;

  const char* ClassName() const override { return "TADLWideStringList"; }

private:
  // The unlocked work of the public operations.
  void InternalSetSize(int32_t newSize);
  int32_t InternalAdd(std::u16string_view value);
  void InternalDelete(int32_t index);
  void InternalSetText(std::u16string_view value);
  void InternalAssign(std::span<const std::u16string> strings);
  std::u16string InternalText() const;
  int32_t InternalIndexOf(std::u16string_view value) const;
  void QuickSort(int32_t l, int32_t r);
  // Runs operation under the exclusive lock, then OnChange, also on failure.
  template <typename Operation>
  void Signalled(Operation&& operation);
  void Changed();

  std::vector<std::u16string> FItems;  // FAllocItemCount slots, FItemCount used
  int32_t FItemCount = 0;
  int32_t FAllocItemCount = 0;
  int32_t FAllocBy;
  int32_t FdeAllocBy;
  int32_t FMaxAllocBy;
  bool FUnicode = false;
  mutable TADLReadWriteThreadSyncByCriticalSections FThreadSync;
};

}  // namespace adl
