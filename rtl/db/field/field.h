// TField: one column of a dataset as the program sees it, and TFields, the
// dataset's ordered, owned list of them.
//
// A field holds no value. It reads and writes the dataset's active record
// through the dataset's GetFieldData / SetFieldData with a buffer of
// DataSize bytes in the form its class defines (see the subclasses). Data
// fields (fkData, fkInternalCalc) are bound to a field definition by name
// when the dataset opens (FieldNo 1-based); calculated and lookup fields live
// in the record's calculated-field area at Offset (a has-value byte, then
// DataSize bytes). Typed accessors convert where the platform does and raise
// EDatabaseError "Cannot access field '%s' as type %s" where it does not.
// Fields belong to their dataset and are used on its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/component/persistent.h"
#include "rtl/db/defs/enum_set.h"
#include "rtl/text/currency.h"
#include "rtl/time/date_time.h"
#include "rtl/db/field/field_type.h"
#include "rtl/text/format_settings.h"
#include "rtl/base/variant.h"

namespace rtl {

class TDataSet;
class TFields;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
// How a provider uses the field when it resolves changes by SQL.
enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TEnumSet<TProviderFlag>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

class TField;
using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, std::u16string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const std::u16string& text)>;

class TField : public TPersistent {
public:
  ~TField() override;
  const char* ClassName() const override { return "TField"; }

  TDataSet* DataSet() const { return FDataSet; }
  // The field must not be part of an open dataset. Adding the field to a
  // dataset's list (TFields::Add) binds it to that dataset.
  const std::u16string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::u16string& value);
  const std::u16string& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(const std::u16string& value) { FDisplayLabel = value; }
  // DisplayLabel, or FieldName when that is empty.
  const std::u16string& DisplayName() const;
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  bool Lookup() const { return FFieldKind == fkLookup; }
  // 1-based number of the bound field definition; -1 for calculated and
  // lookup fields; 0 while unbound.
  int FieldNo() const { return FFieldNo; }
  // Offset in the calculated-field area (calculated and lookup fields).
  int32_t Offset() const { return FOffset; }
  int Index() const;
  int32_t Size() const { return FSize; }
  void SetSize(int32_t value);
  // Bytes of the value exchanged with the dataset.
  virtual int32_t DataSize() const = 0;
  virtual bool IsBlob() const { return false; }
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  TProviderFlags ProviderFlags() const { return FProviderFlags; }
  void SetProviderFlags(TProviderFlags value) { FProviderFlags = value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value) { FAlignment = value; }
  // Not read-only, and the dataset can modify (for data fields).
  bool CanModify();

  // Lookup: KeyFields of this dataset are looked up as LookupKeyFields in
  // LookupDataSet, whose LookupResultField gives the value.
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* value);
  const std::u16string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const std::u16string& value) { FKeyFields = value; }
  const std::u16string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::u16string& value) { FLookupKeyFields = value; }
  const std::u16string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const std::u16string& value) { FLookupResultField = value; }

  // The value exchange with the dataset. `buffer` may be null (GetData
  // then only tells whether there is a value; SetData clears the field).
  bool GetData(void* buffer, bool nativeFormat = true);
  void SetData(const void* buffer, bool nativeFormat = true);
  // A text field's text where the dataset holds it (TDataSet::GetFieldText):
  // false when it must be read through GetData.
  bool GetTextInPlace(std::span<const uint8_t>& text);
  // Runs OnValidate with `buffer` as the field's value (the dataset calls it
  // before storing a data field's value).
  void Validate(const void* buffer);
  // Fires OnChange (the dataset calls it after a change of the value).
  virtual void Change();

  bool IsNull();
  void Clear() { SetData(nullptr); }
  // Copies the other field's value (Null included).
  void Assign(const TPersistent& source) override;

  // Typed access. Setters are virtual: each field class stores what it can
  // take and raises an access error for the rest.
  std::u16string AsString() { return GetAsString(); }
  virtual void SetAsString(const std::u16string& value);
  std::u16string AsWideString() { return GetAsWideString(); }
  virtual void SetAsWideString(const std::u16string& value) { SetAsString(value); }
  // The value as bytes of the ANSI code page (strings, memos, binary data).
  AnsiString AsAnsiString() { return GetAsAnsiString(); }
  virtual void SetAsAnsiString(const AnsiString& value) { SetAsString(AnsiToWide(value)); }
  int32_t AsInteger() { return GetAsInteger(); }
  virtual void SetAsInteger(int32_t value);
  int64_t AsLargeInt() { return GetAsLargeInt(); }
  virtual void SetAsLargeInt(int64_t value);
  double AsFloat() { return GetAsFloat(); }
  virtual void SetAsFloat(double value);
  Currency AsCurrency() { return GetAsCurrency(); }
  virtual void SetAsCurrency(Currency value);
  bool AsBoolean() { return GetAsBoolean(); }
  virtual void SetAsBoolean(bool value);
  TDateTime AsDateTime() { return GetAsDateTime(); }
  virtual void SetAsDateTime(TDateTime value);
  std::vector<uint8_t> AsBytes() { return GetAsBytes(); }
  virtual void SetAsBytes(const std::vector<uint8_t>& value);
  // Null for a field without value.
  Variant Value() { return GetAsVariant(); }
  // Null and Empty clear the field.
  void SetValue(const Variant& value);
  // Text for editing and for display (OnGetText may replace both); setting
  // Text goes through OnSetText when assigned.
  std::u16string Text() { return DoGetText(false); }
  void SetText(const std::u16string& value);
  std::u16string DisplayText() { return DoGetText(true); }

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

protected:
  TField(TFieldType dataType, int32_t size);

  // The settings numbers and dates are written and read with: the dataset's.
  const FormatSettings& Settings() const;
  [[noreturn]] void AccessError(const char16_t* typeName) const;
  // Changes the type (string fields become fixed char fields, ...).
  void SetDataTypeValue(TFieldType value) { FDataType = value; }
  // Called when the dataset binds (true) or unbinds (false) its fields.
  virtual void Bind(bool binding);
  virtual std::u16string GetText(bool displayText);

  virtual std::u16string GetAsString();
  virtual std::u16string GetAsWideString() { return GetAsString(); }
  virtual AnsiString GetAsAnsiString() { return WideToAnsi(GetAsString()); }
  virtual int32_t GetAsInteger();
  virtual int64_t GetAsLargeInt();
  virtual double GetAsFloat();
  virtual Currency GetAsCurrency();
  virtual bool GetAsBoolean();
  virtual TDateTime GetAsDateTime();
  virtual std::vector<uint8_t> GetAsBytes();
  // Null when the field has no value.
  virtual Variant GetAsVariant();
  // Stores a variant that is neither Null nor Empty.
  virtual void SetVarValue(const Variant& value);

private:
  friend class TDataSet;
  friend class TFields;

  std::u16string DoGetText(bool displayText);
  // Computes a lookup field's value from its lookup dataset.
  void CalcLookupValue();

  TDataSet* FDataSet = nullptr;
  std::u16string FFieldName;
  std::u16string FDisplayLabel;
  TFieldType FDataType;
  TFieldKind FFieldKind = fkData;
  int FFieldNo = 0;
  int32_t FOffset = 0;
  int32_t FSize;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
  TProviderFlags FProviderFlags{pfInUpdate, pfInWhere};
  TAlignment FAlignment = taLeftJustify;
  TDataSet* FLookupDataSet = nullptr;
  std::u16string FKeyFields;
  std::u16string FLookupKeyFields;
  std::u16string FLookupResultField;
  // While OnValidate runs, the field reads the value being stored.
  bool FValidating = false;
  const void* FValueBuffer = nullptr;
};

// The dataset's fields in order. Owns them; a field knows its dataset.
class TFields {
public:
  explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;
  ~TFields();

  int Count() const { return static_cast<int>(FList.size()); }
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // Takes the field into the dataset; raises when its name is empty or taken
  // or the dataset is open.
  template <typename F>
  F* Add(std::unique_ptr<F> field) {
    F* raw = field.get();
    AddField(std::unique_ptr<TField>(std::move(field)));
    return raw;
  }
  // Frees the field.
  void Remove(TField* field);
  void Clear();
  int IndexOf(const TField* field) const;
  TField* FindField(std::u16string_view fieldName) const;
  // Raises "Field '%s' not found".
  TField* FieldByName(std::u16string_view fieldName) const;
  TField* FieldByNumber(int fieldNo) const;
  TDataSet* DataSet() const { return FDataSet; }
  void Reserve(int count) { FList.reserve(static_cast<std::size_t>(count)); }

  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

private:
  friend class TDataSet;
  // checkName false: the caller knows no field has the name yet (the
  // dataset's default fields, named after its unique definitions).
  void AddField(std::unique_ptr<TField> field, bool checkName = true);

  TDataSet* FDataSet;
  std::vector<std::unique_ptr<TField>> FList;
};

}  // namespace rtl
