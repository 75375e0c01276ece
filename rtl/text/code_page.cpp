#include "rtl/text/code_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace rtl {
namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as the platform's
// conversion does, so that every byte round-trips.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every byte's UTF-16 code unit, for converting whole texts a table look-up
// per byte.
constexpr std::array<char16_t, 256> kAnsiToWide = [] {
  std::array<char16_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
  return table;
}();

// Returns -1 when the code unit has no place in the code page.
int AnsiByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

// A unit at a time; false at the first unit the code page lacks.
bool NarrowEachUnit(std::u16string_view wide, char* out) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const int b = AnsiByteOf(wide[i]);
    if (b < 0) return false;
    out[i] = static_cast<char>(b);
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

char16_t AnsiCharToWide(char c) { return kAnsiToWide[static_cast<unsigned char>(c)]; }

char WideCharToAnsi(char16_t c) {
  int b = AnsiByteOf(c);
  return b < 0 ? '?' : static_cast<char>(b);
}

void AnsiToWide(std::string_view ansi, char16_t* out) {
  for (std::size_t i = 0; i < ansi.size(); ++i)
    out[i] = kAnsiToWide[static_cast<unsigned char>(ansi[i])];
}

WideString AnsiToWide(std::string_view ansi) {
  WideString out(ansi.size(), u'\0');
  AnsiToWide(ansi, out.data());
  return out;
}

AnsiString WideToAnsi(std::u16string_view wide) {
  AnsiString out(wide.size(), '\0');
  for (std::size_t i = 0; i < wide.size(); ++i) out[i] = WideCharToAnsi(wide[i]);
  return out;
}

bool TryWideToAnsi(std::u16string_view wide, char* out) {
  // Texts are mostly ASCII: four code units are tested at once and copied
  // byte for byte; a group with any other unit goes through the table.
  constexpr std::size_t kGroup = 4;
  constexpr uint64_t kNonAscii = 0xFF80FF80FF80FF80ull;
  std::size_t i = 0;
  for (; i + kGroup <= wide.size(); i += kGroup) {
    uint64_t units;
    std::memcpy(&units, wide.data() + i, sizeof units);
    if ((units & kNonAscii) != 0) {
      if (!NarrowEachUnit(wide.substr(i, kGroup), out + i)) return false;
      continue;
    }
    for (std::size_t k = 0; k < kGroup; ++k) out[i + k] = static_cast<char>(wide[i + k]);
  }
  return NarrowEachUnit(wide.substr(i), out + i);
}

bool FitsAnsiCodePage(std::u16string_view wide) {
  for (char16_t c : wide)
    if (AnsiByteOf(c) < 0) return false;
  return true;
}

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int extra;
    char32_t cp;
    char32_t minimum;
    if (b < 0x80) { extra = 0; cp = b; minimum = 0; }
    else if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; minimum = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; minimum = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; minimum = 0x10000; }
    else { out += u'\xFFFD'; ++i; continue; }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
    }
    if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out += u'\xFFFD';
      i = ok ? j : std::max(j, i + 1);
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

void SecureZero(void* p, std::size_t size) {
  if (size == 0) return;
  std::memset(p, 0, size);
  // Tell the optimiser the zeroed memory is still read, so the store stays.
  asm volatile("" : : "r"(p) : "memory");
}

void WipeAnsiString(AnsiString& s) {
  if (!s.empty()) std::memset(s.data(), 0xFF, s.size());
  asm volatile("" : : "r"(s.data()) : "memory");
  s.clear();
}

void WipeWideString(WideString& s) {
  if (!s.empty()) std::memset(s.data(), 0xFF, s.size() * sizeof(char16_t));
  asm volatile("" : : "r"(s.data()) : "memory");
  s.clear();
}

}  // namespace rtl
