// TBooleanField: exchanges a 2-byte Boolean, true written as -1 (any
// non-zero value reads as true). Its text is one of DisplayValues, by
// default "True;False"; setting text accepts either (or a beginning of
// either) ignoring case.
#pragma once

#include "rtl/db/field/field.h"

namespace rtl {

class TBooleanField : public TField {
public:
  TBooleanField();
  const char* ClassName() const override { return "TBooleanField"; }

  int32_t DataSize() const override { return 2; }
  // "TrueText;FalseText".
  std::u16string DisplayValues() const;
  void SetDisplayValues(const std::u16string& value);

  void SetAsBoolean(bool value) override;
  void SetAsString(const std::u16string& value) override;

protected:
  bool GetAsBoolean() override;
  std::u16string GetAsString() override;
  Variant GetAsVariant() override;
  void SetVarValue(const Variant& value) override;

private:
  bool GetValue(bool& value);

  std::u16string FTrueText = u"True";
  std::u16string FFalseText = u"False";
};

}  // namespace rtl
