// Text fields. TStringField exchanges ANSI text (the system code page) ending
// in a zero byte, DataSize = Size + 1; FixedChar makes it a fixed-length
// column (ftFixedChar). TWideStringField exchanges UTF-16 ending in a zero
// code unit, DataSize = (Size + 1) * 2. TGuidField is a 38-character string
// holding a GUID in braces. Text longer than Size is cut to Size characters.
// Numbers, Booleans and dates are stored as their text.
#pragma once

#include "rtl/db/field/field.h"

namespace rtl {

class TStringField : public TField {
public:
  TStringField();
  const char* ClassName() const override { return "TStringField"; }

  int32_t DataSize() const override { return Size() + 1; }
  bool FixedChar() const { return DataType() == ftFixedChar; }
  void SetFixedChar(bool value);

  void SetAsString(const std::u16string& value) override;
  void SetAsAnsiString(const AnsiString& value) override;
  void SetAsInteger(int32_t value) override;
  void SetAsLargeInt(int64_t value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsDateTime(TDateTime value) override;

protected:
  explicit TStringField(TFieldType dataType, int32_t size);
  std::u16string GetAsString() override;
  AnsiString GetAsAnsiString() override;
  int32_t GetAsInteger() override;
  int64_t GetAsLargeInt() override;
  double GetAsFloat() override;
  bool GetAsBoolean() override;
  TDateTime GetAsDateTime() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;
};

class TGuidField : public TStringField {
public:
  TGuidField();
  const char* ClassName() const override { return "TGuidField"; }
};

class TWideStringField : public TField {
public:
  TWideStringField();
  const char* ClassName() const override { return "TWideStringField"; }

  int32_t DataSize() const override { return (Size() + 1) * 2; }
  bool FixedChar() const { return DataType() == ftFixedWideChar; }
  void SetFixedChar(bool value);

  void SetAsString(const std::u16string& value) override;

protected:
  std::u16string GetAsString() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;
};

}  // namespace rtl
