/*
 * Maps a Boolean to a 16-bit number in the record and to a pair of display texts. Reads pass
 * through GetValue, which separates null from false; text and variant writes end in SetAsBoolean,
 * or in Clear for empty text.
 */
#include "rtl/db/field/boolean_field.h"

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/text/text_case.h"

namespace rtl {

TBooleanField::TBooleanField() : TField(ftBoolean, 0) {}

std::u16string TBooleanField::DisplayValues() const { return FTrueText + u";" + FFalseText; }

void TBooleanField::SetDisplayValues(const std::u16string& value) {
  // "Yes;No" splits into "Yes" and "No". Without a semicolon the whole value becomes the true text
  // and the false text is empty.
  std::size_t separator = value.find(u';');
  FTrueText = value.substr(0, separator);
  FFalseText = separator == std::u16string::npos ? std::u16string() : value.substr(separator + 1);
}

bool TBooleanField::GetValue(bool& value) {
  int16_t data = 0;
  if (!GetData(&data)) return false;
  value = data != 0;
  return true;
}

bool TBooleanField::GetAsBoolean() {
  bool value = false;
  GetValue(value);
  return value;
}

void TBooleanField::SetAsBoolean(bool value) {
  int16_t data = value ? -1 : 0;
  SetData(&data);
}

std::u16string TBooleanField::GetAsString() {
  bool value;
  if (!GetValue(value)) return {};
  return value ? FTrueText : FFalseText;
}

void TBooleanField::SetAsString(const std::u16string& value) {
  // Empty text must be handled first, since it is a beginning of both texts and would otherwise be
  // stored as false.
  if (value.empty()) {
    Clear();
    return;
  }
  auto begins = [&value](const std::u16string& text) {
    return value.size() <= text.size() && SameText(text.substr(0, value.size()), value);
  };
  // The false text is tried first, so with "On;Off" the input "O" stores false while "on" stores
  // true.
  if (begins(FFalseText)) {
    SetAsBoolean(false);
  } else if (begins(FTrueText)) {
    SetAsBoolean(true);
  } else {
    DatabaseErrorFmt(dbmsg::SInvalidBoolValue, {value, DisplayName()});
  }
}

Variant TBooleanField::GetAsVariant() {
  bool value;
  return GetValue(value) ? Variant(value) : Variant::Null();
}

void TBooleanField::SetVarValue(const Variant& value) { SetAsBoolean(value.AsBoolean(Settings())); }

}  // namespace rtl
