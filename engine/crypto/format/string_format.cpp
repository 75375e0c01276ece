// The string formats and their registry: see format/string_format.h.
#include "engine/crypto/format/string_format.h"

#include <algorithm>
#include <vector>

#include "engine/core/text/strings.h"
#include "engine/crypto/base/exceptions.h"
#include "engine/crypto/base/messages.h"
#include "engine/crypto/format/text_coding.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

constexpr int32_t KDefaultFormat = 4196;
constexpr int32_t KUULineBytes = 45;
constexpr int KDigits = 64;

const uint8_t* BytesOf(const char* value) { return reinterpret_cast<const uint8_t*>(value); }

std::vector<const TStringFormat*>& TextFormatRegistry() {
  static const TStringFormat copy{};
  static const TStringFormat_HEX hex{};
  static const TStringFormat_HEXL hexLower{};
  static const TStringFormat_MIME64 mime64{};
  static const TStringFormat_UU uu{};
  static const TStringFormat_XX xx{};
  static std::vector<const TStringFormat*> registry{&copy, &hex, &hexLower, &mime64, &uu, &xx};
  return registry;
}

// Walks UU or XX text line by line as ToStr reads it. `emit` receives each
// decoded byte; returns false at the first count character that is not a
// digit of at most 45, or when a line's digits run out.
template <class Emit>
bool WalkUULines(std::string_view table, const char* text, int32_t len, Emit emit) {
  int32_t i = 0;
  while (i < len) {
    const int count = textcoding::TablePosition(table, KDigits, text[i++]);
    if (count < 0 || count > KUULineBytes) return false;
    int owed = count;
    while (owed > 0) {
      uint32_t group = 0;
      int digits = 0;
      while (digits < 4 && i < len) {
        const int v = textcoding::TablePosition(table, KDigits, text[i++]);
        if (v < 0) continue;
        group = group << 6 | static_cast<uint32_t>(v);
        ++digits;
      }
      if (digits < 4) return false;
      for (int k = 0; k < 3 && owed > 0; ++k, --owed)
        emit(static_cast<char>(group >> (16 - 8 * k)));
    }
  }
  return true;
}

}  // namespace

// --- TStringFormat -----------------------------------------------------------

rtl::AnsiString TStringFormat::ToStr(const char* value, int32_t len) const {
  return len > 0 ? rtl::AnsiString(value, static_cast<std::size_t>(len)) : rtl::AnsiString();
}

rtl::AnsiString TStringFormat::StrTo(const char* value, int32_t len) const {
  return ToStr(value, len);
}

std::string_view TStringFormat::Name() const { return "copy Input to Output"; }

int32_t TStringFormat::Format() const { return 1; }

bool TStringFormat::IsValid(const char*, int32_t, bool) const { return true; }

// --- hexadecimal -------------------------------------------------------------

rtl::AnsiString TStringFormat_HEX::ToStr(const char* value, int32_t len) const {
  const std::string_view table = CharTable();
  const bool upper = UpperCaseInput();
  const std::string_view text = len > 0 ? std::string_view(value, static_cast<std::size_t>(len)) : std::string_view();
  return textcoding::HexDecodeWith(text, [&](char c) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return textcoding::TablePosition(table, textcoding::KHexMarkerFirst + 2, c);
  });
}

rtl::AnsiString TStringFormat_HEX::StrTo(const char* value, int32_t len) const {
  return textcoding::HexEncode(value, len, CharTable());
}

std::string_view TStringFormat_HEX::Name() const { return "Hexadecimal"; }

int32_t TStringFormat_HEX::Format() const { return 16; }

bool TStringFormat_HEX::IsValid(const char* value, int32_t len, bool toStr) const {
  return !toStr || textcoding::AllInTable(value, len, CharTable());
}

std::string_view TStringFormat_HEX::CharTable() const { return textcoding::KHexTable; }

bool TStringFormat_HEX::UpperCaseInput() const { return true; }

std::string_view TStringFormat_HEXL::Name() const { return "Hexadecimal lowercase"; }

int32_t TStringFormat_HEXL::Format() const { return 1016; }

std::string_view TStringFormat_HEXL::CharTable() const { return textcoding::KHexLowerTable; }

bool TStringFormat_HEXL::UpperCaseInput() const { return false; }

// --- Base64 ------------------------------------------------------------------

rtl::AnsiString TStringFormat_MIME64::ToStr(const char* value, int32_t len) const {
  const std::string_view table = CharTable();
  rtl::AnsiString out;
  if (len <= 0) return out;
  const int32_t padded = (len + 3) / 4 * 4;
  uint32_t group = 0;
  int digits = 0;
  int groupPads = 0;
  std::size_t pads = 0;
  for (int32_t i = 0; i < padded; ++i) {
    const int v =
        textcoding::TablePosition(table, textcoding::KMime64Pad + 1, i < len ? value[i] : '=');
    if (v < 0) continue;
    if (v == textcoding::KMime64Pad) ++groupPads;
    group = group << 6 | static_cast<uint32_t>(v == textcoding::KMime64Pad ? 0 : v);
    if (++digits == 4) {
      for (int k = 0; k < 3; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k)));
      pads += static_cast<std::size_t>(groupPads);
      group = 0;
      digits = 0;
      groupPads = 0;
    }
  }
  out.resize(out.size() - std::min(pads, out.size()));
  return out;
}

rtl::AnsiString TStringFormat_MIME64::StrTo(const char* value, int32_t len) const {
  return textcoding::Base64Encode(value, len);
}

std::string_view TStringFormat_MIME64::Name() const { return "MIME Base 64"; }

int32_t TStringFormat_MIME64::Format() const { return KDefaultFormat; }

std::string_view TStringFormat_MIME64::CharTable() const { return textcoding::KMime64Table; }

// --- UU and XX ---------------------------------------------------------------

rtl::AnsiString TStringFormat_UU::ToStr(const char* value, int32_t len) const {
  rtl::AnsiString out;
  if (!WalkUULines(CharTable(), value, len, [&](char b) { out.push_back(b); })) {
    throw EStringFormat(rtl::Format(cryptmsg::SInvalidStringFormat, {Name()}));
  }
  return out;
}

rtl::AnsiString TStringFormat_UU::StrTo(const char* value, int32_t len) const {
  const std::string_view table = CharTable();
  const uint8_t* bytes = BytesOf(value);
  rtl::AnsiString out;
  for (int32_t pos = 0; pos < len; pos += KUULineBytes) {
    const int32_t n = std::min(KUULineBytes, len - pos);
    out.push_back(table[static_cast<std::size_t>(n)]);
    for (int32_t g = 0; g < n; g += 3) {
      uint32_t group = 0;
      for (int32_t k = 0; k < 3; ++k) group = group << 8 | (g + k < n ? bytes[pos + g + k] : 0);
      for (int k = 0; k < 4; ++k) out.push_back(table[(group >> (18 - 6 * k)) & 0x3F]);
    }
  }
  return out;
}

std::string_view TStringFormat_UU::Name() const { return "UU Coding"; }

int32_t TStringFormat_UU::Format() const { return 21845; }

bool TStringFormat_UU::IsValid(const char* value, int32_t len, bool toStr) const {
  if (!toStr) return true;
  const std::string_view table = CharTable();
  return textcoding::AllInTable(value, len, table) && WalkUULines(table, value, len, [](char) {});
}

std::string_view TStringFormat_UU::CharTable() const { return textcoding::KUUTable; }

std::string_view TStringFormat_XX::Name() const { return "XX Coding"; }

int32_t TStringFormat_XX::Format() const { return 22616; }

std::string_view TStringFormat_XX::CharTable() const { return textcoding::KXXTable; }

// --- registry and conversions ------------------------------------------------

void RegisterTextFormats(std::initializer_list<const TStringFormat*> formats) {
  auto& registry = TextFormatRegistry();
  for (const TStringFormat* format : formats) {
    if (format == nullptr || format->Format() == -1) continue;
    auto same = std::find_if(registry.begin(), registry.end(), [&](const TStringFormat* f) {
      return f->Format() == format->Format();
    });
    if (same != registry.end()) {
      *same = format;
    } else {
      registry.push_back(format);
    }
  }
}

const TStringFormat* FindTextFormat(int32_t formatNumber) {
  if (formatNumber == -1) formatNumber = KDefaultFormat;
  for (const TStringFormat* f : TextFormatRegistry()) {
    if (f->Format() == formatNumber) return f;
  }
  return nullptr;
}

namespace {

// The format for a conversion, or nullptr when there is nothing to convert.
// A negative len is the length up to the first zero byte.
const TStringFormat* ConversionFormat(const void* value, int32_t& len, int32_t formatNumber) {
  if (value == nullptr || formatNumber == 0) return nullptr;
  if (len < 0) {
    const std::size_t n = ADLStrLen(static_cast<const char*>(value));
    len = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  }
  if (len == 0) return nullptr;
  const TStringFormat* format = FindTextFormat(formatNumber);
  if (format == nullptr) {
    throw EStringFormat(rtl::Format(cryptmsg::SStringFormatNotExists, {formatNumber}));
  }
  return format;
}

}  // namespace

rtl::AnsiString BinaryToTextFormat(const void* value, int32_t len, int32_t formatNumber) {
  const TStringFormat* format = ConversionFormat(value, len, formatNumber);
  if (format == nullptr) return {};
  const char* text = static_cast<const char*>(value);
  if (!format->IsValid(text, len, false)) {
    throw EStringFormat(rtl::Format(cryptmsg::SCannotConvertToFormat, {format->Name()}));
  }
  return format->StrTo(text, len);
}

rtl::AnsiString TextFormatToBinary(const void* value, int32_t len, int32_t formatNumber) {
  const TStringFormat* format = ConversionFormat(value, len, formatNumber);
  if (format == nullptr) return {};
  const char* text = static_cast<const char*>(value);
  if (!format->IsValid(text, len, true)) {
    throw EStringFormat(rtl::Format(cryptmsg::SInvalidStringFormat, {format->Name()}));
  }
  return format->ToStr(text, len);
}

rtl::AnsiString InsertLineBreaks(const rtl::AnsiString& s, int32_t width) {
  if (width <= 0 || static_cast<std::size_t>(width) >= s.size()) return s;
  const auto w = static_cast<std::size_t>(width);
  rtl::AnsiString out;
  out.reserve(s.size() + s.size() / w * 2);
  for (std::size_t pos = 0; pos < s.size(); pos += w) {
    const std::size_t n = std::min(w, s.size() - pos);
    out.append(s, pos, n);
    if (n == w) out += "\r\n";
  }
  return out;
}

rtl::AnsiString RemoveLineBreaks(const rtl::AnsiString& s) {
  rtl::AnsiString out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

}  // namespace adl
