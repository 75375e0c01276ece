/*
 * Implements the behaviour shared by the field classes and the list that owns a dataset's fields.
 * Values pass through GetData and SetData to the dataset; while OnValidate runs, reads are served
 * from the pending buffer instead. Changes to a field's name, kind, size or lookup dataset require
 * its dataset to be closed. TFields links a field to the dataset when it is added and reports list
 * changes through DataEvent.
 */
#include "rtl/db/field/field.h"

#include <algorithm>

#include "rtl/db/dataset/data_set.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/text/text_case.h"
#include "rtl/base/scope_guard.h"
#include "rtl/base/assert.h"

namespace rtl {

TField::TField(TFieldType dataType, int32_t size) : FDataType(dataType), FSize(size) {}

TField::~TField() = default;

const std::u16string& TField::DisplayName() const {
  return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
}

void TField::SetFieldName(const std::u16string& value) {
  // A change of case only, such as "id" to "ID", skips both checks: the name still matches the
  // same definition, and FindField would find this very field and report a duplicate.
  if (FDataSet != nullptr && !SameText(value, FFieldName)) {
    FDataSet->CheckInactive();
    if (FDataSet->FindField(value) != nullptr)
      DatabaseErrorFmt(dbmsg::SDuplicateFieldName, {value}, FDataSet);
  }
  FFieldName = value;
}

void TField::SetFieldKind(TFieldKind value) {
  if (FFieldKind == value) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  FFieldKind = value;
}

void TField::SetSize(int32_t value) {
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  // Zero is accepted, and several field classes are constructed with it.
  if (value < 0) DatabaseError(dbmsg::SInvalidFieldSize);
  FSize = value;
}

void TField::SetLookupDataSet(TDataSet* value) {
  if (FLookupDataSet == value) return;
  if (FDataSet != nullptr) {
    FDataSet->CheckInactive();
    // The dataset forgets the lookup dataset when that one goes.
    if (value != nullptr) FDataSet->FreeNotification(value);
  }
  FLookupDataSet = value;
}

int TField::Index() const { return FDataSet != nullptr ? FDataSet->Fields()->IndexOf(this) : -1; }

bool TField::CanModify() {
  if (FReadOnly || FDataSet == nullptr) return false;
  // Only fkData fields depend on the dataset being modifiable; the other kinds need just an
  // attached dataset and no read-only flag.
  return FFieldKind != fkData || FDataSet->CanModify();
}

const FormatSettings& TField::Settings() const {
  // A field without a dataset falls back to English settings, so a reference can be returned in
  // either case.
  return FDataSet != nullptr ? FDataSet->GetFormatSettings() : FormatSettings::English();
}

void TField::AccessError(const char16_t* typeName) const {
  DatabaseErrorFmt(dbmsg::SFieldAccessError, {DisplayName(), typeName});
}

void TField::Bind(bool) {}

bool TField::GetData(void* buffer, bool nativeFormat) {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbmsg::SDataSetMissing, {DisplayName()});
  // During validation the dataset still holds the old value, so the new one is taken from
  // FValueBuffer. A null buffer there means the field is being cleared and reads as no value. The
  // copy is DataSize bytes whatever nativeFormat says.
  if (FValidating) {
    if (FValueBuffer == nullptr) return false;
    if (buffer != nullptr) std::copy_n(static_cast<const uint8_t*>(FValueBuffer), DataSize(), static_cast<uint8_t*>(buffer));
    return true;
  }
  return FDataSet->GetFieldData(this, buffer, nativeFormat);
}

bool TField::GetTextInPlace(std::span<const uint8_t>& text) {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbmsg::SDataSetMissing, {DisplayName()});
  // A value being validated lies in the caller's buffer.
  return !FValidating && FDataSet->GetFieldText(this, text);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbmsg::SDataSetMissing, {DisplayName()});
  FDataSet->SetFieldData(this, buffer, nativeFormat);
}

void TField::Validate(const void* buffer) {
  // Without a handler nothing could read the pending value, so the redirection is not set up.
  if (!OnValidate) return;
  // The pointer is borrowed from the caller and dropped after the handler, so later reads go to
  // the dataset again.
  FValueBuffer = buffer;
  FValidating = true;
  Finally([&] { OnValidate(this); },
          [&] {
            FValidating = false;
            FValueBuffer = nullptr;
          });
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

bool TField::IsNull() {
  if (FDataSet == nullptr) DatabaseErrorFmt(dbmsg::SDataSetMissing, {DisplayName()});
  // A value being validated lies in the caller's buffer.
  bool isNull = false;
  // GetFieldIsNull returns whether it could answer and puts the answer in isNull. If it could not,
  // or a value is being validated, GetData with a null buffer decides without copying anything.
  if (!FValidating && FDataSet->GetFieldIsNull(this, isNull)) return isNull;
  return !GetData(nullptr);
}

void TField::Assign(const TPersistent& source) {
  if (const auto* field = dynamic_cast<const TField*>(&source)) {
    // Reading a field does not change it; the platform's accessors are not const.
    SetValue(const_cast<TField*>(field)->Value());
    return;
  }
  TPersistent::Assign(source);
}

void TField::SetValue(const Variant& value) {
  // Null and Empty are dealt with here, so SetVarValue overrides receive only real values.
  if (value.IsNull() || value.IsEmpty()) {
    Clear();
  } else {
    SetVarValue(value);
  }
}

void TField::SetText(const std::u16string& value) {
  // The handler replaces the default conversion entirely; if it stores nothing, the field keeps
  // its value.
  if (OnSetText) {
    OnSetText(this, value);
  } else {
    SetAsString(value);
  }
}

std::u16string TField::DoGetText(bool displayText) {
  std::u16string text;
  // OnGetText starts from an empty text, not from the default one, so a handler that leaves it
  // alone produces an empty result.
  if (OnGetText) {
    OnGetText(this, text, displayText);
  } else {
    text = GetText(displayText);
  }
  return text;
}

std::u16string TField::GetText(bool) { return GetAsString(); }

void TField::CalcLookupValue() {
  // With no open lookup dataset the field is left as it was. Otherwise the result goes through
  // SetValue, so a Null result clears the field.
  if (FLookupDataSet == nullptr || !FLookupDataSet->Active()) return;
  SetValue(FLookupDataSet->Lookup(FLookupKeyFields, FDataSet->GetFieldValues(FKeyFields), FLookupResultField));
}

// Conversions a field class does not offer.
std::u16string TField::GetAsString() { AccessError(u"String"); }
void TField::SetAsString(const std::u16string&) { AccessError(u"String"); }
// AccessError is declared noreturn, which is why these bodies need no return value. Subclasses
// override just the conversions they support; overriding GetAsString also serves the default wide
// and ANSI getters.
int32_t TField::GetAsInteger() { AccessError(u"Integer"); }
void TField::SetAsInteger(int32_t) { AccessError(u"Integer"); }
int64_t TField::GetAsLargeInt() { AccessError(u"LargeInt"); }
void TField::SetAsLargeInt(int64_t) { AccessError(u"LargeInt"); }
double TField::GetAsFloat() { AccessError(u"Float"); }
void TField::SetAsFloat(double) { AccessError(u"Float"); }
Currency TField::GetAsCurrency() { AccessError(u"Currency"); }
void TField::SetAsCurrency(Currency) { AccessError(u"Currency"); }
bool TField::GetAsBoolean() { AccessError(u"Boolean"); }
void TField::SetAsBoolean(bool) { AccessError(u"Boolean"); }
TDateTime TField::GetAsDateTime() { AccessError(u"DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError(u"DateTime"); }
std::vector<uint8_t> TField::GetAsBytes() { AccessError(u"Bytes"); }
void TField::SetAsBytes(const std::vector<uint8_t>&) { AccessError(u"Bytes"); }
Variant TField::GetAsVariant() { AccessError(u"Variant"); }
void TField::SetVarValue(const Variant&) { AccessError(u"Variant"); }

// --- TFields ----------------------------------------------------------------------

TFields::~TFields() = default;

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) DatabaseError(dbmsg::SFieldIndexError, FDataSet);
  return FList[static_cast<std::size_t>(index)].get();
}

void TFields::AddField(std::unique_ptr<TField> field, bool checkName) {
  // The checks come before any change to the list or the field, so a refused field leaves the list
  // untouched and is freed with the parameter.
  FDataSet->CheckInactive();
  if (field->FieldName().empty()) DatabaseError(dbmsg::SFieldNameMissing, FDataSet);
  if (checkName && FindField(field->FieldName()) != nullptr)
    DatabaseErrorFmt(dbmsg::SDuplicateFieldName, {field->FieldName()}, FDataSet);
  // When the caller vouches for the name, the duplicate search is made only as an assertion.
  ADL_ASSERT(checkName || FindField(field->FieldName()) == nullptr);
  field->FDataSet = FDataSet;
  // A lookup dataset set before the field had an owner could not be registered by
  // SetLookupDataSet, so that is done now.
  if (field->FLookupDataSet != nullptr) FDataSet->FreeNotification(field->FLookupDataSet);
  FList.push_back(std::move(field));
  // Sent after the insertion, so the dataset sees the list with the new field in it.
  FDataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Remove(TField* field) {
  FDataSet->CheckInactive();
  int index = IndexOf(field);
  // A field that is not in this list is ignored without an event.
  if (index < 0) return;
  // Erasing the entry destroys the field, so pointers to it are invalid from here on.
  FList.erase(FList.begin() + index);
  FDataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Clear() {
  // Clearing an empty list sends no event.
  if (FList.empty()) return;
  FList.clear();
  FDataSet->DataEvent(deFieldListChange, 0);
}

int TFields::IndexOf(const TField* field) const {
  for (int i = 0; i < Count(); ++i)
    if (FList[static_cast<std::size_t>(i)].get() == field) return i;
  return -1;
}

// Searches in list order, ignoring case, and returns null when nothing matches; FieldByName turns
// that null into an error.
TField* TFields::FindField(std::u16string_view fieldName) const {
  for (const auto& field : FList)
    if (SameText(field->FieldName(), fieldName)) return field.get();
  return nullptr;
}

TField* TFields::FieldByName(std::u16string_view fieldName) const {
  TField* field = FindField(fieldName);
  if (field == nullptr) DatabaseErrorFmt(dbmsg::SFieldNotFound, {fieldName}, FDataSet);
  return field;
}

// Only a positive number identifies a bound field: unbound fields share 0, and calculated and
// lookup fields share -1.
TField* TFields::FieldByNumber(int fieldNo) const {
  for (const auto& field : FList)
    if (field->FieldNo() == fieldNo) return field.get();
  return nullptr;
}

}  // namespace rtl
