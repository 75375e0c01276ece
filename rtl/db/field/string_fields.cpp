#include "rtl/db/field/string_fields.h"

#include <algorithm>
#include <vector>

#include "rtl/time/date_time_text.h"
#include "rtl/text/float_text.h"
#include "rtl/text/number_text.h"

namespace rtl {

namespace {

constexpr std::size_t kNoText = static_cast<std::size_t>(-1);
// Texts up to this many bytes are read on the stack when only their
// conversion is kept.
constexpr std::size_t kStackTextBytes = 1024;

// Reads the field's zero-terminated text into `data` (Size + 1 units, zeroed
// by the caller); its length, or kNoText when the field has no value.
template <typename C>
std::size_t ReadTextInto(TField& field, C* data) {
  if (!field.GetData(data)) return kNoText;
  data[field.Size()] = C{};  // a terminator even if the dataset filled every unit
  return std::char_traits<C>::length(data);
}

// Reads a zero-terminated text of at most `size` characters of type C from
// the field's buffer; false when the field has no value.
template <typename C>
bool ReadText(TField& field, std::basic_string<C>& text) {
  // Read into the text's own storage, then cut at the terminator: no
  // second buffer and no second copy.
  text.assign(static_cast<std::size_t>(field.Size()) + 1, C{});
  const std::size_t length = ReadTextInto(field, text.data());
  text.resize(length == kNoText ? 0 : length);
  return length != kNoText;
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
  const std::size_t bytes = static_cast<std::size_t>(Size()) + 1;
  if (bytes > kStackTextBytes) return AnsiToWide(GetAsAnsiString());
  // The grid reads every row's texts: convert straight from the stack, so the
  // result is the only string made.
  char buffer[kStackTextBytes];
  std::fill_n(buffer, bytes, '\0');
  const std::size_t length = ReadTextInto(*this, buffer);
  return length == kNoText ? std::u16string() : AnsiToWide(std::string_view(buffer, length));
}

AnsiString TStringField::GetAsAnsiString() {
  AnsiString text;
  ReadText(*this, text);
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
  return ReadText(*this, text) ? Variant(std::move(text)) : Variant::Null();
}

void TStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString(Settings())); }

TGuidField::TGuidField() : TStringField(ftGuid, 38) {}

// --- TWideStringField ---------------------------------------------------------------

TWideStringField::TWideStringField() : TField(ftWideString, 20) {}

void TWideStringField::SetFixedChar(bool value) { SetDataTypeValue(value ? ftFixedWideChar : ftWideString); }

std::u16string TWideStringField::GetAsString() {
  std::u16string text;
  ReadText(*this, text);
  return text;
}

void TWideStringField::SetAsString(const std::u16string& value) { WriteText<char16_t>(*this, value); }

Variant TWideStringField::GetAsVariant() {
  std::u16string text;
  return ReadText(*this, text) ? Variant(std::move(text)) : Variant::Null();
}

void TWideStringField::SetVarValue(const Variant& value) { SetAsString(value.AsString(Settings())); }

}  // namespace rtl
