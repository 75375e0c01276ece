#include "rtl/db/defs/field_defs.h"

#include "rtl/db/dataset/data_set.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/db/field/field_class.h"

namespace rtl {

void TFieldDef::SetDataType(TFieldType value) { SetProperty(FDataType, value); }

void TFieldDef::SetSize(int32_t value) { SetProperty(FSize, value); }

void TFieldDef::SetRequired(bool value) { SetProperty(FRequired, value); }

void TFieldDef::AssignItem(const TNamedItem& source) {
  const auto& from = static_cast<const TFieldDef&>(source);
  FDataType = from.FDataType;
  FSize = from.FSize;
  FRequired = from.FRequired;
}

std::unique_ptr<TField> TFieldDef::NewField() const {
  std::unique_ptr<TField> field = CreateFieldOfType(FDataType);
  if (field == nullptr)
    DatabaseErrorFmt(dbmsg::SUnknownFieldType, {Name()}, Collection()->DataSet());
  if (HasSizedValue(FDataType)) field->SetSize(FSize);
  field->SetFieldName(Name());
  field->SetRequired(FRequired);
  return field;
}

TField* TFieldDef::CreateField() const { return Collection()->DataSet()->Fields()->Add(NewField()); }

TFieldDefs::TFieldDefs(TDataSet* dataSet) : TDefCollection(dataSet) {}

std::unique_ptr<TNamedItem> TFieldDefs::CreateItem() const { return std::make_unique<TFieldDef>(); }

TFieldDef* TFieldDefs::AddFieldDef() {
  return static_cast<TFieldDef*>(AddItem(std::make_unique<TFieldDef>()));
}

TFieldDef* TFieldDefs::Add(const std::u16string& name, TFieldType dataType, int32_t size, bool required) {
  if (name.empty()) DatabaseError(dbmsg::SFieldNameMissing, DataSet());
  if (IndexOf(name) >= 0) DatabaseErrorFmt(dbmsg::SDuplicateName, {name, ClassName()}, DataSet());
  return Updating([&] {
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(dataType);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
  });
}

TFieldDef* TFieldDefs::Find(std::u16string_view name) const {
  int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(dbmsg::SFieldNotFound, {name}, DataSet());
  return Items(i);
}

void TFieldDefs::Update() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  UpdateDefs([dataSet] { dataSet->InitFieldDefs(); });
}

}  // namespace rtl
