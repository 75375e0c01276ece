// TFieldDef and TFieldDefs: the columns a dataset's table offers (name,
// type, size, required), from which the dataset creates its default fields.
// `FieldNo` is the 1-based position. `Update` reads them from the dataset's
// table when they are not up to date (the dataset's InitFieldDefs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/db/defs/def_collection.h"
#include "rtl/db/field/field_type.h"

namespace rtl {

class TField;

class TFieldDef : public TNamedItem {
public:
  TFieldDef() = default;

  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value);
  int32_t Size() const { return FSize; }
  void SetSize(int32_t value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  int FieldNo() const { return Index() + 1; }

  // A new field of the class for DataType, named (and sized, for types with
  // a length) in the collection's dataset, which owns it. Raises for a type
  // without a field class.
  TField* CreateField() const;
  // The same field, not yet in any dataset.
  std::unique_ptr<TField> NewField() const;

protected:
  void AssignItem(const TNamedItem& source) override;

private:
  TFieldType FDataType = ftUnknown;
  int32_t FSize = 0;
  bool FRequired = false;
};

class TFieldDefs : public TDefCollection {
public:
  explicit TFieldDefs(TDataSet* dataSet);

  TFieldDef* AddFieldDef();
  // Raises when Name is empty or already taken.
  TFieldDef* Add(const std::u16string& name, TFieldType dataType, int32_t size = 0,
                 bool required = false);
  TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(ItemAt(index)); }
  TFieldDef* operator[](int index) const { return Items(index); }
  // The definition named `name` ignoring case; raises "Field '%s' not found".
  TFieldDef* Find(std::u16string_view name) const;
  void Assign(const TFieldDefs& source) { AssignItems(source); }
  void Update();

protected:
  std::unique_ptr<TNamedItem> CreateItem() const override;
  const char16_t* ClassName() const override { return u"TFieldDefs"; }
};

}  // namespace rtl
