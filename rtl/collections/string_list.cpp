/*
 * Builds name lookup, text conversion and bulk edits on a few virtual operations, then implements
 * those operations over a vector of strings. Bulk edits run inside Update, whose counter holds
 * back OnChanging and OnChange until the outermost level. An edit of the vector is checked first,
 * then framed by Changing and Changed, so a refused edit fires neither event. A sorted list is
 * searched by bisection, so its order must always come from the same CompareStrings that the
 * search uses.
 */
#include "rtl/collections/string_list.h"

#include <algorithm>

#include "rtl/text/format.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kDelimiter = u',';

// U+0000 is not a blank here, yet the item scan in SetCommaText stops at it. That scan would never
// get past one, which is why the text is cut there beforehand.
bool IsBlank(char16_t c) { return c >= 1 && c <= u' '; }

std::u16string QuotedString(std::u16string_view s) {
  std::u16string result(1, kQuote);
  for (char16_t c : s) {
    result += c;
    // Inner quotes are doubled so that ExtractQuoted can tell them from the closing one: a"b
    // becomes "a""b".
    if (c == kQuote) result += kQuote;
  }
  return result + kQuote;
}

// Reads a quoted string starting at text[pos] (the opening quote); a doubled
// quote stands for one; an unclosed string runs to the end.
std::u16string ExtractQuoted(std::u16string_view text, std::size_t& pos) {
  std::u16string result;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
        result += kQuote;
        pos += 2;
        continue;
      }
      // Leaves pos just after the closing quote, where the caller goes on to look for blanks and a
      // delimiter.
      ++pos;
      break;
    }
    result += text[pos++];
  }
  return result;
}

[[noreturn]] void RaiseSortedListError() {
  throw EStringListError(u"Operation not allowed on sorted list");
}

}  // namespace

int TStrings::Add(const std::u16string& s) {
  int index = Count();
  Insert(index, s);
  return index;
}

int TStrings::IndexOf(std::u16string_view s) const {
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(Get(i), s) == 0) return i;
  }
  return -1;
}

// Works for any list that has Delete and Insert: after the deletion, index is at most the new
// Count, so it is still a valid place to insert.
void TStrings::Put(int index, const std::u16string& s) {
  Delete(index);
  Insert(index, s);
}

void TStrings::Exchange(int a, int b) {
  // The first string is copied before Put replaces it; otherwise both places would end up with the
  // second one.
  std::u16string first = Get(a);
  Put(a, Get(b));
  Put(b, first);
}

void TStrings::AddStrings(const TStrings& strings) {
  Update([&] {
    for (int i = 0; i < strings.Count(); ++i) Add(strings.Get(i));
  });
}

std::u16string TStrings::Names(int index) const {
  std::u16string s = Get(index);
  std::size_t eq = s.find(u'=');
  return eq == std::u16string::npos ? std::u16string() : s.substr(0, eq);
}

std::u16string TStrings::ValueFromIndex(int index) const {
  std::u16string s = Get(index);
  std::size_t eq = s.find(u'=');
  return eq == std::u16string::npos ? std::u16string() : s.substr(eq + 1);
}

int TStrings::IndexOfName(std::u16string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    std::u16string s = Get(i);
    std::size_t eq = s.find(u'=');
    // Lines without "=" are passed over, so an empty name matches only a line that starts with
    // "=".
    if (eq != std::u16string::npos &&
        CompareStrings(std::u16string_view(s).substr(0, eq), name) == 0) {
      return i;
    }
  }
  return -1;
}

std::u16string TStrings::Values(std::u16string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::u16string() : ValueFromIndex(index);
}

void TStrings::SetValues(std::u16string_view name, std::u16string_view value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  std::u16string line = std::u16string(name) + u"=" + std::u16string(value);
  if (index < 0) {
    Add(line);
  } else {
    // Put keeps the line at its index. A sorted TStringList refuses Put, so there an existing name
    // cannot be given a new value this way.
    Put(index, line);
  }
}

std::u16string TStrings::Text() const {
  std::u16string result;
  for (int i = 0; i < Count(); ++i) result += Get(i) + u"\r\n";
  return result;
}

void TStrings::SetText(std::u16string_view text) {
  Update([&] {
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find_first_of(u"\r\n", pos);
      if (end == std::u16string_view::npos) end = text.size();
      Add(std::u16string(text.substr(pos, end - pos)));
      pos = end;
      // Taking CR and then LF makes a CR LF pair one break, while LF CR counts as two. "a", CR LF,
      // CR LF, "b" gives "a", "" and "b"; a break at the very end adds no empty line.
      if (pos < text.size() && text[pos] == u'\r') ++pos;
      if (pos < text.size() && text[pos] == u'\n') ++pos;
    }
  });
}

std::u16string TStrings::CommaText() const {
  // A lone empty string would otherwise give empty text, which SetCommaText reads as no items at
  // all.
  if (Count() == 1 && Get(0).empty()) return std::u16string(2, kQuote);
  std::u16string result;
  for (int i = 0; i < Count(); ++i) {
    std::u16string s = Get(i);
    bool needsQuotes = std::any_of(
        s.begin(), s.end(), [](char16_t c) { return c <= u' ' || c == kQuote || c == kDelimiter; });
    if (i > 0) result += kDelimiter;
    // Empty strings among others need no quotes, since the commas mark their places: "a", "" and
    // "b" give a,,b.
    result += needsQuotes ? QuotedString(s) : s;
  }
  return result;
}

void TStrings::SetCommaText(std::u16string_view text) {
  // The text ends at its first U+0000, which neither separates nor belongs
  // to an item.
  text = text.substr(0, text.find(u'\0'));
  Update([&] {
    Clear();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    skipBlanks();
    // Each pass reads one item and at most one delimiter after it. For a,,b the second pass starts
    // on a comma, so its item is empty and the result has three items; for "a b" the blank alone
    // separates two.
    while (pos < text.size()) {
      if (text[pos] == kQuote) {
        Add(ExtractQuoted(text, pos));
      } else {
        std::size_t start = pos;
        while (pos < text.size() && text[pos] > u' ' && text[pos] != kDelimiter) ++pos;
        Add(std::u16string(text.substr(start, pos - start)));
      }
      skipBlanks();
      if (pos < text.size() && text[pos] == kDelimiter) {
        // A delimiter at the very end stands for one more, empty, item.
        if (pos + 1 == text.size()) Add(u"");
        ++pos;
        skipBlanks();
      }
    }
  });
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);  // still outside: OnChanging fires once
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // The count drops before the call, so that a handler check for a zero count, as in Changed, lets
  // the notification through.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::LoadFromFile(std::u16string_view fileName) {
  // The file is read before the list is touched, so a read that raises leaves the strings and the
  // encoding as they were.
  TDecodedText decoded = ReadTextFile(fileName);
  FEncoding = decoded.Encoding;
  SetText(decoded.Text);
}

void TStrings::SaveToFile(std::u16string_view fileName, TTextEncoding encoding) const {
  WriteTextFile(fileName, Text(), encoding);
}

// Copies only the strings, and does so through Add, so a sorted destination applies its own order
// and duplicate rule. The encoding is not taken over.
void TStrings::Assign(const TPersistent& source) {
  if (const auto* strings = dynamic_cast<const TStrings*>(&source)) {
    // Clearing the destination would empty the source too if both were the same list.
    if (strings == this) return;
    Update([&] {
      Clear();
      AddStrings(*strings);
    });
    return;
  }
  TPersistent::Assign(source);
}

int TStrings::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  return WideCompareText(a, b);
}

std::size_t TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
  return static_cast<std::size_t>(index);
}

std::u16string TStringList::Get(int index) const { return FList[CheckIndex(index)]; }

void TStringList::Put(int index, const std::u16string& s) {
  // A replacement could break the order that Find depends on.
  if (FSorted) RaiseSortedListError();
  std::size_t i = CheckIndex(index);
  Changing();
  FList[i] = s;
  Changed();
}

int TStringList::Add(const std::u16string& s) {
  int index = Count();
  // On a sorted list Find sets index even when it returns false, giving the place to insert; on an
  // unsorted one index stays at the end. With dupAccept an equal string goes in before the first
  // one already there.
  if (FSorted && Find(s, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError(u"String list does not allow duplicates");
  }
  InsertItem(index, s);
  return index;
}

void TStringList::Insert(int index, const std::u16string& s) {
  if (FSorted) RaiseSortedListError();
  if (index < 0 || index > Count())
    throw EStringListError(Format(u"List index out of bounds (%d)", {index}));
  InsertItem(index, s);
}

// Leaves out the sorted and range checks, which lets Add place strings in a sorted list. The
// caller must pass an index from 0 to Count.
void TStringList::InsertItem(int index, const std::u16string& s) {
  Changing();
  FList.insert(FList.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index) {
  std::size_t i = CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list changes nothing, so no event fires.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

int TStringList::IndexOf(std::u16string_view s) const {
  if (!FSorted) return TStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int a, int b) {
  std::size_t i = CheckIndex(a);
  std::size_t j = CheckIndex(b);
  Changing();
  std::swap(FList[i], FList[j]);
  Changed();
}

// The list must already be ordered by CompareStrings. Looking for "b" in "a", "c" sets index to 1
// and returns false.
bool TStringList::Find(std::u16string_view s, int& index) const {
  auto it = std::lower_bound(FList.begin(), FList.end(), s,
                             [this](const std::u16string& item, std::u16string_view key) {
                               return CompareStrings(item, key) < 0;
                             });
  index = static_cast<int>(it - FList.begin());
  return it != FList.end() && CompareStrings(*it, s) == 0;
}

void TStringList::Sort() {
  Changing();
  // A stable sort keeps strings that compare equal, such as "A" and "a" when case is ignored, in
  // their earlier order.
  std::stable_sort(FList.begin(), FList.end(),
                   [this](const std::u16string& a, const std::u16string& b) {
                     return CompareStrings(a, b) < 0;
                   });
  Changed();
}

void TStringList::SetSorted(bool value) {
  // A list that is already sorted is not sorted again, and switching sorting off leaves the
  // strings where they are.
  if (value && !FSorted) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  // The flag must change before Sort, because CompareStrings reads it; the old order may be wrong
  // under the new comparison.
  FCaseSensitive = value;
  if (FSorted) Sort();
}

// BeginUpdate calls this before raising the count and EndUpdate after lowering it to zero, so the
// count test in Changing and Changed passes at both ends.
void TStringList::SetUpdateState(bool updating) {
  if (updating) {
    Changing();
  } else {
    Changed();
  }
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

int TStringList::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  return FCaseSensitive ? WideCompareStr(a, b) : WideCompareText(a, b);
}

}  // namespace rtl
