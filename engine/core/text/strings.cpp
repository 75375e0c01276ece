/*
 * Measures, compares, splits and wipes the engine's strings and builds unique names. Case mapping,
 * collation and the overwriting of buffers are handed to the rtl layer, while scanning and
 * splitting are done here. SplitNameList into a list object runs on the vector form, and both
 * wipes consult the EncryptionInUse flag.
 */
#include "engine/core/text/strings.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/system/constants.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/core/text/wide_string_list.h"
#include "rtl/text/code_page.h"
#include "rtl/base/system.h"
#include "rtl/text/text_case.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adl {
namespace {

bool IsNameSeparator(char16_t c) { return c == u';' || c == u','; }

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::size_t ADLStrLen(const char* p) { return p == nullptr ? 0 : std::strlen(p); }

int64_t TerminatedTextUnits(const uint8_t* text, int64_t limit, int32_t unitSize) {
  if (limit <= 0) return 0;
  if (unitSize == 1) {
    const void* zero = std::memchr(text, 0, static_cast<std::size_t>(limit));
    return zero == nullptr ? limit : static_cast<const uint8_t*>(zero) - text;
  }
  // Wide text eight units at a time.
  int64_t length = 0;
#if defined(__SSE2__)
  // Only full blocks of eight are loaded, so nothing past limit is read: with limit 11 one block
  // is taken and the last three units go to the plain loop.
  for (; limit - length >= 8; length += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * length));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())));
    // The mask has two bits per unit, hence the halving: a first zero unit at index 3 sets bits 6
    // and 7, and 6 / 2 gives 3.
    if (zeros != 0) return length + std::countr_zero(zeros) / 2;
  }
#endif
  while (length < limit && (text[2 * length] != 0 || text[2 * length + 1] != 0)) ++length;
  return length;
}

std::u16string ADLWideUpperCase(std::u16string_view s) { return rtl::WideUpperCase(s); }

std::u16string ADLWideLowerCase(std::u16string_view s) { return rtl::WideLowerCase(s); }

int32_t ADLWideCompareStr(std::u16string_view s1, std::u16string_view s2, bool caseSensitive) {
  return caseSensitive ? rtl::WideCompareStr(s1, s2) : rtl::WideCompareText(s1, s2);
}

bool HasWideChars(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 255; });
}

void SplitNameList(std::u16string_view text, std::vector<std::u16string>& names) {
  if (std::none_of(text.begin(), text.end(), IsNameSeparator)) {
    if (!text.empty()) names.emplace_back(text);
    return;
  }
  std::size_t start = 0;
  // Runs one step past the end so that the end closes the last piece like a separator: "a,, ;b"
  // gives "a", an empty name from the blank, and "b".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsNameSeparator(text[i])) continue;
    std::u16string_view piece = text.substr(start, i - start);
    if (!piece.empty()) names.emplace_back(TrimBlanks(piece));
    start = i + 1;
  }
}

void SplitNameList(std::u16string_view text, TADLWideStringList& list) {
  std::vector<std::u16string> names;
  SplitNameList(text, names);
  for (const std::u16string& name : names) list.Add(name);
}

void WipeAnsiString(std::string& s, bool onlyIfEncrypted) {
  // Overwriting must precede clear, which resets the length without erasing the characters.
  if (!onlyIfEncrypted || EncryptionInUse) rtl::WipeAnsiString(s);
  s.clear();
}

void WipeWideString(std::u16string& s, bool onlyIfEncrypted) {
  if (!onlyIfEncrypted || EncryptionInUse) rtl::WipeWideString(s);
  s.clear();
}

std::string GenerateUniqueName(std::string_view prefix) {
  // Two draws and two tick readings, in this order, folded together.
  uint32_t mixed = static_cast<uint32_t>(rtl::Random(2147483647));
  mixed ^= GetCurrentTicks();
  mixed ^= static_cast<uint32_t>(rtl::Random(2147483647));
  mixed ^= GetCurrentTicks();
  // The signed cast lets the number carry a minus sign: 0xFFFFFFFF is written as -1.
  return std::string(prefix) + std::to_string(static_cast<int32_t>(mixed)) + "_" +
         std::to_string(rtl::GetCurrentThreadId());
}

}  // namespace adl
