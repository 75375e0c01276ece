// TParam and TParams: the named values a query's SQL text refers to as
// ":name". A parameter's type follows the value it is first given unless
// set; Bound tells whether a value was assigned. `ParseSQL` finds the names
// in SQL text (see there). Names are matched ignoring case. A collection is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/component/persistent.h"
#include "rtl/db/field/field_type.h"
#include "rtl/base/variant.h"

namespace rtl {

class TField;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TPersistent {
public:
  TParam() = default;
  TParam(const std::u16string& name, TFieldType dataType, TParamType paramType);
  const char* ClassName() const override { return "TParam"; }

  const std::u16string& Name() const { return FName; }
  void SetName(const std::u16string& value) { FName = value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value) { FDataType = value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType value) { FParamType = value; }
  bool Bound() const { return FBound; }
  void SetBound(bool value) { FBound = value; }
  bool IsNull() const { return FData.IsNull() || FData.IsEmpty(); }

  // The value; Null (or Empty) when there is none. Setting it gives an
  // untyped parameter the value's type and marks it bound (Empty unbinds).
  const Variant& Value() const { return FData; }
  void SetValue(const Variant& value);
  void Clear() { FData = Variant::Null(); }

  // Typed access: a getter of a Null parameter gives the empty value; a
  // setter also sets DataType.
  std::u16string AsString() const;
  void SetAsString(const std::u16string& value) { SetTyped(ftString, Variant(value)); }
  std::u16string AsWideString() const { return AsString(); }
  void SetAsWideString(const std::u16string& value) { SetTyped(ftWideString, Variant(value)); }
  std::u16string AsMemo() const { return AsString(); }
  void SetAsMemo(const std::u16string& value) { SetTyped(ftMemo, Variant(value)); }
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value) { SetTyped(ftInteger, Variant(value)); }
  int32_t AsSmallInt() const { return AsInteger(); }
  void SetAsSmallInt(int16_t value) { SetTyped(ftSmallint, Variant(value)); }
  int32_t AsWord() const { return AsInteger(); }
  void SetAsWord(uint16_t value) { SetTyped(ftWord, Variant(value)); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value) { SetTyped(ftLargeint, Variant(value)); }
  double AsFloat() const;
  void SetAsFloat(double value) { SetTyped(ftFloat, Variant(value)); }
  rtl::Currency AsCurrency() const;
  void SetAsCurrency(rtl::Currency value) { SetTyped(ftCurrency, Variant(value)); }
  bool AsBoolean() const;
  void SetAsBoolean(bool value) { SetTyped(ftBoolean, Variant(value)); }
  TDateTime AsDateTime() const;
  void SetAsDate(TDateTime value) { SetTyped(ftDate, Variant::FromDate(value)); }
  void SetAsTime(TDateTime value) { SetTyped(ftTime, Variant::FromDate(value)); }
  void SetAsDateTime(TDateTime value) { SetTyped(ftDateTime, Variant::FromDate(value)); }
  // The value's bytes (text: its ANSI bytes).
  std::vector<uint8_t> AsBlob() const;
  void SetAsBlob(const std::vector<uint8_t>& value) { SetTyped(ftBlob, Variant::FromBytes(value)); }

  // From a parameter: name, type, value, Bound, and ParamType when this one
  // has none. From a field: the field's name, type and value.
  void Assign(const TPersistent& source) override;
  void AssignField(TField* field);
  void AssignFieldValue(TField* field, const Variant& value);

private:
  void SetTyped(TFieldType dataType, const Variant& value);

  std::u16string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = ptUnknown;
  bool FBound = false;
  Variant FData = Variant::Null();
};

class TParams : public TPersistent {
public:
  TParams();
  ~TParams() override;
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;
  const char* ClassName() const override { return "TParams"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  bool IsEmpty() const { return FItems.empty(); }
  // Raises EDatabaseError "List index out of bounds (%d)".
  TParam* Items(int index) const;
  TParam* operator[](int index) const { return Items(index); }
  TParam* AddParameter();
  TParam* CreateParam(TFieldType dataType, const std::u16string& name, TParamType paramType);
  void AddParam(std::unique_ptr<TParam> param);
  // Frees the parameter.
  void RemoveParam(TParam* param);
  void Delete(int index);
  void Clear();
  TParam* FindParam(std::u16string_view name) const;
  // Raises "Parameter '%s' not found".
  TParam* ParamByName(std::u16string_view name) const;
  // Copies each of `source`'s parameters into the same-named one here.
  void AssignValues(const TParams& source);
  // Replaces the parameters by copies of `source`'s.
  void Assign(const TPersistent& source) override;

  // Finds the parameters of `sql`: a ":" followed by a name, outside quoted
  // literals ('...', "...", `...`, doubled quotes inside), bracketed names
  // ([...]) and comments (-- and // to the end of the line, /* ... */).
  // Blanks may follow the ":"; the name is a run of letters, digits, "_" and
  // non-ASCII characters, or a quoted text (":"my name""). "::" and ":=" are
  // not parameters. With `doCreate`, the parameters are replaced by one
  // parameter per distinct name, in order of first appearance. Returns the
  // text with each parameter reference replaced by "?".
  std::u16string ParseSQL(std::u16string_view sql, bool doCreate);

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<std::unique_ptr<TParam>> FItems;
};

}  // namespace rtl
