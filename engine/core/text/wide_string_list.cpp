/*
 * Keeps a growable array of UTF-16 strings behind a reader/writer lock and converts it to and from
 * line-broken text, streams and files. The locking public methods hand their work to Internal
 * methods that take no lock, so these can call one another under a single lock. Operations that
 * report a change run through Signalled. Loading decodes the bytes into one text that
 * InternalSetText splits; saving joins the strings with InternalText and encodes the result.
 * FItemCount separates used slots from spare ones, which stay empty, and FUnicode steers the
 * choice of stored form.
 */
#include "engine/core/text/wide_string_list.h"

#include <algorithm>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/collections/containers.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/strings.h"
#include "engine/core/stream/file_stream.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "rtl/text/code_page.h"
#include "rtl/file/file_text.h"
#include "rtl/text/format.h"
#include "rtl/collections/string_list.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\0'; }

// The stored form is UTF-16 when it has an even number of bytes, more than
// one, starting with FF FE.
bool IsUTF16Form(std::string_view bytes) {
  return bytes.size() > 1 && bytes.size() % 2 == 0 && static_cast<uint8_t>(bytes[0]) == UnicodeBOM[0] &&
         static_cast<uint8_t>(bytes[1]) == UnicodeBOM[1];
}

// A source's strings, read before the target takes its own lock, so that
// two lists assigned to each other cannot wait for each other.
std::vector<std::u16string> SourceStrings(const rtl::TPersistent& source) {
  std::vector<std::u16string> strings;
  if (const auto* list = dynamic_cast<const TADLWideStringList*>(&source)) {
    // Each call locks the source on its own, so an index dropped meanwhile by another thread reads
    // as an empty string.
    for (int32_t i = 0; i < list->Count(); ++i) strings.push_back(list->Strings(i));
  } else if (const auto* runtimeList = dynamic_cast<const rtl::TStrings*>(&source)) {
    for (int i = 0; i < runtimeList->Count(); ++i) strings.push_back(runtimeList->Strings(i));
  } else {
    throw EADLException(11946, msg::SInvalidSourceObject,
                        {rtl::Format(u"%p", {static_cast<const void*>(&source)}),
                         rtl::AnsiToWide(source.ClassName())});
  }
  return strings;
}

}  // namespace

TADLWideStringList::TADLWideStringList(int32_t size, int32_t defaultAllocBy, int32_t maximumAllocBy)
    : FAllocBy(defaultAllocBy),
      FdeAllocBy(defaultAllocBy),
      FMaxAllocBy(maximumAllocBy),
      FThreadSync(false, this, "TADLWideStringList") {
  InternalSetSize(size);
}

TADLWideStringList::~TADLWideStringList() {
  OnChange = nullptr;
  // Wipes the strings while encryption is in use; destroying the vector alone would not overwrite
  // them.
  InternalSetSize(0);
}

template <typename Operation>
void TADLWideStringList::Signalled(Operation&& operation) {
  rtl::Finally(
      [&] {
        // The guard ends with this lambda, so Signalled has released its lock before Changed runs.
        // A handler that itself makes a signalled change is called again for it.
        TADLThreadSyncGuard guard(FThreadSync, true);
        operation();
      },
      [&] { Changed(); });
}

void TADLWideStringList::Changed() {
  if (OnChange) OnChange(this);
}

int32_t TADLWideStringList::Count() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FItemCount;
}

bool TADLWideStringList::Unicode() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FUnicode;
}

void TADLWideStringList::SetSize(int32_t newSize) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  InternalSetSize(newSize);
}

void TADLWideStringList::InternalSetSize(int32_t newSize) {
  newSize = std::max(newSize, 0);
  // Slots past the count stay empty, so a dropped string never returns.
  for (int32_t i = newSize; i < FItemCount; ++i) WipeWideString(FItems[i], true);
  // FItemCount must still hold the old count here, because the policy is given both the new and
  // the old one.
  int32_t allocated = NextAllocCount<int32_t, int32_t>(newSize, FItemCount, FAllocItemCount, FAllocBy, FdeAllocBy,
                                                       FMaxAllocBy);
  FItems.resize(static_cast<std::size_t>(allocated));
  // Shrinking by resize keeps the vector's capacity, so the memory has to be given back by a
  // separate request.
  if (allocated < FAllocItemCount) FItems.shrink_to_fit();
  FAllocItemCount = allocated;
  FItemCount = newSize;
}

std::u16string TADLWideStringList::Strings(int32_t index) const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  if (index < 0 || index >= FItemCount) return {};
  return FItems[index];
}

void TADLWideStringList::SetStrings(int32_t index, std::u16string_view value) {
  Signalled([&] {
    // This return leaves only the lambda, so OnChange runs even when a bad index changed nothing.
    if (index < 0 || index >= FItemCount) return;
    // Wiped first because the assignment may move to a new buffer and release the old one with its
    // characters intact.
    WipeWideString(FItems[index], true);
    FItems[index] = value;
    if (HasWideChars(value)) FUnicode = true;
  });
}

std::u16string TADLWideStringList::Text() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return InternalText();
}

std::u16string TADLWideStringList::InternalText() const {
  // Sized once: a statement's text is read whole before every parse.
  std::size_t size = 0;
  // Exact length including the breaks: "ab" and an empty string need 2 + 2 + 0 + 2 = 6 units.
  for (int32_t i = 0; i < FItemCount; ++i) size += FItems[i].size() + WideCRLF.size();
  std::u16string text;
  text.reserve(size);
  for (int32_t i = 0; i < FItemCount; ++i) {
    text += FItems[i];
    text += WideCRLF;
  }
  return text;
}

void TADLWideStringList::SetText(std::u16string_view value) {
  Signalled([&] { InternalSetText(value); });
}

void TADLWideStringList::InternalSetText(std::u16string_view value) {
  InternalSetSize(0);
  if (value.empty()) return;
  std::size_t start = 0;
  // For "a", CR, LF, "b", LF the break at 1 adds "a" and start becomes 3; the break at 4 adds "b"
  // and start becomes 5, the size, so no tail follows.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!IsLineBreak(value[i])) continue;
    InternalAdd(value.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty string.
    if (value[i] == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < value.size()) InternalAdd(value.substr(start));
  // Assigned, not just raised, so a flag left by the former strings is cleared when the new text
  // has no wide character.
  FUnicode = HasWideChars(value);
}

void TADLWideStringList::Clear() {
  Signalled([&] { InternalSetSize(0); });
}

void TADLWideStringList::Assign(const rtl::TPersistent& source) {
  // The source is read before Signalled is entered, so a failure here has to report the change
  // itself.
  std::vector<std::u16string> strings = rtl::OnFailure([&] { return SourceStrings(source); }, [&] { Changed(); });
  // The temporary copies hold the same text as the list, so they are wiped too, whether or not the
  // assignment succeeds.
  rtl::Finally([&] { Signalled([&] { InternalAssign(strings); }); },
               [&] {
                 for (std::u16string& s : strings) WipeWideString(s, true);
               });
}

void TADLWideStringList::AssignStrings(std::span<const std::u16string> strings) {
  Signalled([&] { InternalAssign(strings); });
}

void TADLWideStringList::InternalAssign(std::span<const std::u16string> strings) {
  // Going from five strings to three wipes slots 3 and 4 here; slots 0 to 2 keep their old text
  // until the loop replaces it.
  InternalSetSize(static_cast<int32_t>(strings.size()));
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // The old string is wiped before its storage takes the new one.
    WipeWideString(FItems[i], true);
    FItems[i] = strings[i];
    if (HasWideChars(strings[i])) FUnicode = true;
  }
}

void TADLWideStringList::Assign(const rtl::TPersistent* source) {
  if (source == nullptr) {
    // The null case never reaches the other overload, so OnChange is run here before the throw.
    Changed();
    throw EADLException(11947, msg::SNilPointer);
  }
  Assign(*source);
}

int32_t TADLWideStringList::Add(std::u16string_view value, bool addIfNotExists) {
  int32_t index = -1;
  Signalled([&] {
    // Search and insertion share one exclusive lock, so two threads adding the same string with
    // addIfNotExists cannot both insert it.
    if (!addIfNotExists || InternalIndexOf(value) < 0) index = InternalAdd(value);
  });
  return index;
}

int32_t TADLWideStringList::InternalAdd(std::u16string_view value) {
  int32_t count = FItemCount + 1;
  int32_t allocated =
      NextAllocCount<int32_t, int32_t>(count, count, FAllocItemCount, FAllocBy, FdeAllocBy, FMaxAllocBy);
  FItems.resize(static_cast<std::size_t>(allocated));
  FAllocItemCount = allocated;
  // The slot is filled before the count is raised, so a copy that throws leaves the new slot
  // uncounted.
  FItems[FItemCount] = value;
  FItemCount = count;
  if (HasWideChars(value)) FUnicode = true;
  return count - 1;
}

void TADLWideStringList::Delete(int32_t index) {
  Signalled([&] { InternalDelete(index); });
}

void TADLWideStringList::Remove(std::u16string_view value) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  // Finding and deleting under one lock keeps the index valid in between; a missing string gives
  // -1, which InternalDelete ignores.
  InternalDelete(InternalIndexOf(value));
}

void TADLWideStringList::InternalDelete(int32_t index) {
  if (index < 0 || index >= FItemCount) return;
  // Has to be read before the wipe, which empties the string.
  bool wasWide = HasWideChars(FItems[index]);
  WipeWideString(FItems[index], true);
  std::move(FItems.begin() + index + 1, FItems.begin() + FItemCount, FItems.begin() + index);
  --FItemCount;
  // Deleting index 1 of "a", "b", "c" moves "c" to slot 1 and leaves slot 2 moved from, with
  // unspecified content. It must be emptied, since a later growth exposes spare slots as empty
  // strings.
  FItems[FItemCount].clear();
  // Only the loss of a wide string can lower the flag, so other deletions skip the scan.
  if (wasWide) {
    FUnicode = std::any_of(FItems.begin(), FItems.begin() + FItemCount,
                           [](const std::u16string& s) { return HasWideChars(s); });
  }
}

int32_t TADLWideStringList::IndexOf(std::u16string_view value) const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return InternalIndexOf(value);
}

int32_t TADLWideStringList::InternalIndexOf(std::u16string_view value) const {
  // The search stops at the used slots; otherwise looking for an empty string would match a spare
  // one.
  auto end = FItems.begin() + FItemCount;
  auto it = std::find(FItems.begin(), end, value);
  return it == end ? -1 : static_cast<int32_t>(it - FItems.begin());
}

void TADLWideStringList::Sort() {
  TADLThreadSyncGuard guard(FThreadSync, true);
  if (FItemCount >= 2) QuickSort(0, FItemCount - 1);
}

// Recurses into the left part and loops on the right. For "c", "a", "b" the pivot "a" is swapped
// to the front, then the range 1 to 2 is sorted the same way. Strings equal but for case may
// change their relative order.
void TADLWideStringList::QuickSort(int32_t l, int32_t r) {
  for (;;) {
    int32_t i = l;
    int32_t j = r;
    // A copy, because the swaps below may move the pivot's own slot.
    std::u16string pivot = FItems[(l + r) / 2];
    do {
      while (ADLWideCompareStr(FItems[i], pivot, false) < 0) ++i;
      while (ADLWideCompareStr(FItems[j], pivot, false) > 0) --j;
      if (i <= j) {
        if (i != j) std::swap(FItems[i], FItems[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) {
      // With j still at r the left part would be the same range again, and the recursion would not
      // end.
      if (j == r) throw EADLException(12130, msg::SWideStringListSortError, {i, j, l, r, FItemCount});
      QuickSort(l, j);
    }
    if (i >= r) return;
    l = i;
  }
}

void TADLWideStringList::LoadFromStream(rtl::TStream& stream) {
  Signalled([&] {
    std::string bytes(static_cast<std::size_t>(std::max<int64_t>(stream.Size() - stream.Position(), 0)), '\0');
    // The list is touched only by InternalSetText below, so a read that throws leaves the old
    // strings in place.
    StreamReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, 11949);
    std::u16string text = IsUTF16Form(bytes) ? rtl::DecodeText(bytes).Text : rtl::AnsiToWide(bytes);
    WipeAnsiString(bytes, true);
    InternalSetText(text);
    WipeWideString(text, true);
  });
}

void TADLWideStringList::SaveToStream(rtl::TStream& stream) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  std::u16string text = InternalText();
  std::string bytes;
  // The 8-bit form serves only where it reads back as the same list: every
  // character in the code page, and no FF FE in front that would make it
  // read as UTF-16.
  bool wide = FUnicode;
  // A clear FUnicode only promises units up to 255, and the code page may lack some of these:
  // U+00E9 is not in code page 1251. Hence the trial conversion.
  if (!wide) {
    bytes = rtl::WideToAnsi(text);
    std::u16string readBack = rtl::AnsiToWide(bytes);
    wide = IsUTF16Form(bytes) || readBack != text;
    WipeWideString(readBack, true);
  }
  if (wide) {
    WipeAnsiString(bytes, true);
    // The final CR LF is left out, except after an empty last string: a
    // break at the very end adds no line when read, so that string needs it.
    if (FItemCount > 0 && !FItems[FItemCount - 1].empty()) text.resize(text.size() - WideCRLF.size());
    bytes = rtl::EncodeText(text, rtl::teUtf16LE);
    StreamWriteBuffer(bytes.data(), 2, stream, 11950);
    // For a list without strings only the two mark bytes exist, and this length is 0.
    StreamWriteBuffer(bytes.data() + 2, static_cast<int64_t>(bytes.size()) - 2, stream, 11951);
  } else {
    StreamWriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()), stream, 11953);
  }
  WipeAnsiString(bytes, true);
  WipeWideString(text, true);
}

void TADLWideStringList::LoadFromFile(std::u16string_view fileName) {
  // If opening throws, LoadFromStream is not reached: the strings stay and OnChange does not run.
  TADLFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TADLWideStringList::LoadFromFile(std::string_view fileName) {
  TADLFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TADLWideStringList::SaveToFile(std::u16string_view fileName) {
  TADLFileStream stream(fileName, rtl::fmCreate);
  SaveToStream(stream);
}

void TADLWideStringList::SaveToFile(std::string_view fileName) {
  TADLFileStream stream(fileName, rtl::fmCreate);
  SaveToStream(stream);
}

void TADLWideStringList::ExportToTstrings(rtl::TStrings* destination) const {
  if (destination == nullptr) throw EADLException(12110, msg::SNilPointer);
  // Reads the slots directly, so a caller sharing the list between threads has to hold Lock around
  // this call.
  for (int32_t i = 0; i < FItemCount; ++i) destination->Add(FItems[i]);
}

}  // namespace adl
