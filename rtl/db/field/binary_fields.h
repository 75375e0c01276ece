// Binary fields. TBytesField exchanges exactly Size bytes (a shorter value is
// padded with zero bytes); TVarBytesField exchanges a 2-byte little-endian
// length followed by up to Size bytes, DataSize = Size + 2. A longer value
// is cut to Size. As text, each byte is one character of the ANSI code page.
#pragma once

#include "rtl/db/field/field.h"

namespace rtl {

class TBinaryField : public TField {
public:
  const char* ClassName() const override { return "TBinaryField"; }

  void SetAsBytes(const std::vector<uint8_t>& value) override;
  void SetAsString(const std::u16string& value) override { SetAsAnsiString(WideToAnsi(value)); }
  void SetAsAnsiString(const AnsiString& value) override;

protected:
  TBinaryField(TFieldType dataType, int32_t size) : TField(dataType, size) {}
  std::vector<uint8_t> GetAsBytes() override;
  std::u16string GetAsString() override { return AnsiToWide(GetAsAnsiString()); }
  AnsiString GetAsAnsiString() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;

private:
  bool GetValue(std::vector<uint8_t>& value);
};

class TBytesField : public TBinaryField {
public:
  TBytesField();
  const char* ClassName() const override { return "TBytesField"; }
  int32_t DataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField {
public:
  TVarBytesField();
  const char* ClassName() const override { return "TVarBytesField"; }
  int32_t DataSize() const override { return Size() + 2; }
};

}  // namespace rtl
