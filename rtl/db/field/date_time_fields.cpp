/*
 * Exchanges dates and times with the dataset, as a TDateTime or as a TSQLTimeStamp, and converts
 * them to text and variants. One class serves date, time and combined fields, and DataType selects
 * the text routine in both directions. The timestamp class routes text and variants through
 * TDateTime and converts at the buffer's edge.
 */
#include "rtl/db/field/date_time_fields.h"

#include "rtl/time/date_time_text.h"

namespace rtl {

TDateTimeField::TDateTimeField() : TDateTimeField(ftDateTime) {}

TDateTimeField::TDateTimeField(TFieldType dataType) : TField(dataType, 0) {}

TDateField::TDateField() : TDateTimeField(ftDate) {}

TTimeField::TTimeField() : TDateTimeField(ftTime) {}

TDateTime TDateTimeField::GetAsDateTime() {
  TDateTime value = 0;
  // Null reads as 0, just like a stored zero; the text and variant getters test GetData themselves
  // to keep the two apart.
  return GetData(&value) ? value : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) { SetData(&value); }

std::u16string TDateTimeField::GetAsString() {
  TDateTime value = 0;
  if (!GetData(&value)) return {};
  switch (DataType()) {
    case ftDate:
      return DateToStr(value, Settings());
    case ftTime:
      return TimeToStr(value, Settings());
    default:
      return DateTimeToStr(value, Settings());
  }
}

void TDateTimeField::SetAsString(const std::u16string& value) {
  // Empty text means no value, so it clears the field instead of reaching the parser.
  if (value.empty()) {
    Clear();
    return;
  }
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(value, Settings()));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(value, Settings()));
      break;
    default:
      SetAsDateTime(StrToDateTime(value, Settings()));
      break;
  }
}

Variant TDateTimeField::GetAsVariant() {
  TDateTime value = 0;
  return GetData(&value) ? Variant::FromDate(value) : Variant::Null();
}

void TDateTimeField::SetVarValue(const Variant& value) { SetAsDateTime(value.AsDate(Settings())); }

TSQLTimeStampField::TSQLTimeStampField() : TField(ftTimeStamp, 0) {}

TSQLTimeStamp TSQLTimeStampField::AsSQLTimeStamp() {
  uint8_t buffer[SQLTimeStampSize] = {};
  // The buffer is decoded only when GetData reports a value, so a null field gives the zero
  // timestamp.
  return GetData(buffer) ? ReadSQLTimeStamp(buffer) : TSQLTimeStamp{};
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
  uint8_t buffer[SQLTimeStampSize];
  WriteSQLTimeStamp(buffer, value);
  SetData(buffer);
}

std::u16string TSQLTimeStampField::GetAsString() {
  // The null test has to come first, because GetAsDateTime would convert the zero timestamp of a
  // null field as if it were a value.
  return IsNull() ? std::u16string() : DateTimeToStr(GetAsDateTime(), Settings());
}

void TSQLTimeStampField::SetAsString(const std::u16string& value) {
  if (value.empty()) {
    Clear();
  } else {
    SetAsDateTime(StrToDateTime(value, Settings()));
  }
}

Variant TSQLTimeStampField::GetAsVariant() {
  return IsNull() ? Variant::Null() : Variant::FromDate(GetAsDateTime());
}

}  // namespace rtl
