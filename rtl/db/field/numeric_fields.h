// Number fields. The integer family exchanges the integer of its width in
// host order: TShortintField 1 byte, TByteField 1 (unsigned), TSmallintField
// 2, TWordField 2 (unsigned), TIntegerField and TAutoIncField 4,
// TLongWordField 4 (unsigned), TLargeintField 8. TFloatField and
// TCurrencyField exchange an 8-byte double (a currency amount is kept as a
// double, as the engine stores it). A value outside the type's range or
// outside MinValue..MaxValue (when either is set) raises EDatabaseError;
// text that is no number raises EDatabaseError naming the field.
#pragma once

#include "rtl/db/field/field.h"

namespace rtl {

class TNumericField : public TField {
public:
  const char* ClassName() const override { return "TNumericField"; }

protected:
  TNumericField(TFieldType dataType);
  // Empty text clears the field; other text must be an integer, which goes
  // to SetAsLargeInt.
  void SetIntegerText(const std::u16string& value);
};

class TIntegerField : public TNumericField {
public:
  TIntegerField();
  const char* ClassName() const override { return "TIntegerField"; }

  int32_t DataSize() const override;
  // 0 and 0: no limits beyond the type's.
  int64_t MinValue() const { return FMinValue; }
  void SetMinValue(int64_t value) { FMinValue = value; }
  int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int64_t value) { FMaxValue = value; }

  void SetAsString(const std::u16string& value) override;
  void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
  void SetAsLargeInt(int64_t value) override;
  void SetAsFloat(double value) override;

protected:
  TIntegerField(TFieldType dataType, int64_t minRange, int64_t maxRange);
  std::u16string GetAsString() override;
  int32_t GetAsInteger() override;
  int64_t GetAsLargeInt() override;
  double GetAsFloat() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;

private:
  bool GetValue(int64_t& value);

  int64_t FMinRange;
  int64_t FMaxRange;
  int64_t FMinValue = 0;
  int64_t FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
public:
  TSmallintField();
  const char* ClassName() const override { return "TSmallintField"; }
};

class TShortintField : public TIntegerField {
public:
  TShortintField();
  const char* ClassName() const override { return "TShortintField"; }
};

class TByteField : public TIntegerField {
public:
  TByteField();
  const char* ClassName() const override { return "TByteField"; }
};

class TWordField : public TIntegerField {
public:
  TWordField();
  const char* ClassName() const override { return "TWordField"; }
};

class TAutoIncField : public TIntegerField {
public:
  TAutoIncField();
  const char* ClassName() const override { return "TAutoIncField"; }
};

class TLongWordField : public TIntegerField {
public:
  TLongWordField();
  const char* ClassName() const override { return "TLongWordField"; }
};

class TLargeintField : public TNumericField {
public:
  TLargeintField();
  const char* ClassName() const override { return "TLargeintField"; }

  int32_t DataSize() const override { return 8; }
  void SetAsString(const std::u16string& value) override;
  void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
  void SetAsLargeInt(int64_t value) override;
  void SetAsFloat(double value) override;

protected:
  std::u16string GetAsString() override;
  int32_t GetAsInteger() override;
  int64_t GetAsLargeInt() override;
  double GetAsFloat() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;
};

class TFloatField : public TNumericField {
public:
  TFloatField();
  const char* ClassName() const override { return "TFloatField"; }

  int32_t DataSize() const override { return 8; }
  // Shows the value as money in DisplayText.
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value) { FCurrency = value; }
  // Significant digits in DisplayText (15 by default).
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  // 0 and 0: no limits.
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }

  void SetAsString(const std::u16string& value) override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
  void SetAsLargeInt(int64_t value) override { SetAsFloat(static_cast<double>(value)); }
  void SetAsFloat(double value) override;
  void SetAsCurrency(rtl::Currency value) override { SetAsFloat(value.ToDouble()); }

protected:
  TFloatField(TFieldType dataType, bool currency);
  std::u16string GetAsString() override;
  std::u16string GetText(bool displayText) override;
  int32_t GetAsInteger() override;
  int64_t GetAsLargeInt() override;
  double GetAsFloat() override;
  rtl::Currency GetAsCurrency() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;

private:
  bool FCurrency;
  int FPrecision = 15;
  double FMinValue = 0;
  double FMaxValue = 0;
};

class TCurrencyField : public TFloatField {
public:
  TCurrencyField();
  const char* ClassName() const override { return "TCurrencyField"; }
};

}  // namespace rtl
