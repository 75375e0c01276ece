#include "rtl/db/field/string_fields.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "rtl/time/date_time_text.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"

namespace rtl {

namespace {

constexpr std::size_t kNoText = static_cast<std::size_t>(-1);
// Texts up to this many bytes are read on the stack when the dataset does
// not hand them where it holds them.
constexpr std::size_t kStackTextBytes = 1024;

// Reads the field's zero-terminated text into `data` (Size + 1 units, zeroed
// by the caller); its length, or kNoText when the field has no value.
template <typename C>
std::size_t ReadTextInto(TField& field, C* data) {
  if (!field.GetData(data)) return kNoText;
  data[field.Size()] = C{};  // a terminator even if the dataset filled every unit
  return std::char_traits<C>::length(data);
}

// Hands `take` the field's text, at most Size units of C without terminator,
// as bytes (not aligned for C): where the dataset holds it, else read
// through a buffer; false, take not called, when the field has no value.
// The grid reads every row's texts, so the caller's result is the only
// string made.
template <typename C, typename Take>
bool WithText(TField& field, Take&& take) {
  const auto size = static_cast<std::size_t>(field.Size());
  std::span<const uint8_t> text;
  if (field.GetTextInPlace(text)) {
    if (text.data() == nullptr) return false;
    take(text.first(std::min(text.size() / sizeof(C), size) * sizeof(C)));
    return true;
  }
  C stack[kStackTextBytes / sizeof(C)];
  std::vector<C> heap;
  C* data = stack;
  if (size + 1 > std::size(stack)) {
    heap.resize(size + 1);
    data = heap.data();
  } else {
    std::fill_n(data, size + 1, C{});
  }
  const std::size_t length = ReadTextInto(field, data);
  if (length == kNoText) return false;
  take(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), length * sizeof(C)));
  return true;
}

std::string_view AnsiText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::u16string WideText(std::span<const uint8_t> bytes) {
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return text;
}

// Writes `text`, cut to the field's Size, with its terminator.
template <typename C>
void WriteText(TField& field, std::basic_string_view<C> text) {
  std::vector<C> buffer(static_cast<std::size_t>(field.Size()) + 1, C{});
  std::copy_n(text.begin(), std::min(text.size(), static_cast<std::size_t>(field.Size())), buffer.begin());
  field.SetData(buffer.data());
}

}  // namespace

// --- TStringField ------------------------------------------------------------------

TStringField::TStringField() : TStringField(ftString, 20) {}

TStringField::TStringField(TFieldType dataType, int32_t size) : TField(dataType, size) {}

void TStringField::SetFixedChar(bool value) { SetDataTypeValue(value ? ftFixedChar : ftString); }

std::u16string TStringField::GetAsString() {
  std::u16string text;
  WithText<char>(*this, [&](std::span<const uint8_t> bytes) { text = AnsiToWide(AnsiText(bytes)); });
  return text;
}

AnsiString TStringField::GetAsAnsiString() {
  AnsiString text;
  WithText<char>(*this, [&](std::span<const uint8_t> bytes) { text.assign(AnsiText(bytes)); });
  return text;
}

void TStringField::SetAsAnsiString(const AnsiString& value) { WriteText<char>(*this, value); }

void TStringField::SetAsString(const std::u16string& value) { SetAsAnsiString(WideToAnsi(value)); }

int32_t TStringField::GetAsInteger() { return StrToInt(GetAsString()); }

int64_t TStringField::GetAsLargeInt() { return StrToInt64(GetAsString()); }

double TStringField::GetAsFloat() { return static_cast<double>(StrToFloat(GetAsString(), Settings())); }

bool TStringField::GetAsBoolean() {
  std::u16string text = GetAsString();
  return !text.empty() && (text[0] == u'T' || text[0] == u't' || text[0] == u'Y' || text[0] == u'y');
}

TDateTime TStringField::GetAsDateTime() { return StrToDateTime(GetAsString(), Settings()); }

void TStringField::SetAsInteger(int32_t value) { SetAsString(IntToStr(value)); }

void TStringField::SetAsLargeInt(int64_t value) { SetAsString(IntToStr(value)); }

void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value, Settings())); }

void TStringField::SetAsBoolean(bool value) { SetAsString(value ? u"T" : u"F"); }

void TStringField::SetAsDateTime(TDateTime value) { SetAsString(DateTimeToStr(value, Settings())); }

Variant TStringField::GetAsVariant() {
  AnsiString text;
  return WithText<char>(*this, [&](std::span<const uint8_t> bytes) { text.assign(AnsiText(bytes)); })
             ? Variant(std::move(text))
             : Variant::Null();
}

void TStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString(Settings())); }

TGuidField::TGuidField() : TStringField(ftGuid, 38) {}

// --- TWideStringField ---------------------------------------------------------------

TWideStringField::TWideStringField() : TField(ftWideString, 20) {}

void TWideStringField::SetFixedChar(bool value) { SetDataTypeValue(value ? ftFixedWideChar : ftWideString); }

std::u16string TWideStringField::GetAsString() {
  std::u16string text;
  WithText<char16_t>(*this, [&](std::span<const uint8_t> bytes) { text = WideText(bytes); });
  return text;
}

void TWideStringField::SetAsString(const std::u16string& value) { WriteText<char16_t>(*this, value); }

Variant TWideStringField::GetAsVariant() {
  std::u16string text;
  return WithText<char16_t>(*this, [&](std::span<const uint8_t> bytes) { text = WideText(bytes); })
             ? Variant(std::move(text))
             : Variant::Null();
}

void TWideStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString(Settings())); }

}  // namespace rtl
