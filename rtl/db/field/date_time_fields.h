// Date and time fields. TDateField, TTimeField and TDateTimeField exchange an
// 8-byte TDateTime; their text is the short date, the long time, or both
// (the dataset's FormatSettings). TSQLTimeStampField exchanges a 16-byte
// TSQLTimeStamp.
#pragma once

#include "rtl/db/field/field.h"
#include "rtl/db/field/sql_time_stamp.h"

namespace rtl {

class TDateTimeField : public TField {
public:
  TDateTimeField();
  const char* ClassName() const override { return "TDateTimeField"; }

  int32_t DataSize() const override { return 8; }
  void SetAsDateTime(TDateTime value) override;
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  void SetAsString(const std::u16string& value) override;

protected:
  explicit TDateTimeField(TFieldType dataType);
  TDateTime GetAsDateTime() override;
  double GetAsFloat() override { return GetAsDateTime(); }
  std::u16string GetAsString() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;
};

class TDateField : public TDateTimeField {
public:
  TDateField();
  const char* ClassName() const override { return "TDateField"; }
};

class TTimeField : public TDateTimeField {
public:
  TTimeField();
  const char* ClassName() const override { return "TTimeField"; }
};

class TSQLTimeStampField : public TField {
public:
  TSQLTimeStampField();
  const char* ClassName() const override { return "TSQLTimeStampField"; }

  int32_t DataSize() const override { return SQLTimeStampSize; }
  // The zero timestamp when the field has no value.
  TSQLTimeStamp AsSQLTimeStamp();
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value);
  void SetAsDateTime(TDateTime value) override { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(value)); }
  void SetAsString(const std::u16string& value) override;

protected:
  TDateTime GetAsDateTime() override { return SQLTimeStampToDateTime(AsSQLTimeStamp()); }
  std::u16string GetAsString() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override { SetAsDateTime(value.AsDate(Settings())); }
};

}  // namespace rtl
