// TIndexDef and TIndexDefs: the indexes a dataset's table offers. Fields,
// DescFields and CaseInsFields are field names separated by ";".
// `FindIndexForFields` picks the index a field list names (see there);
// `Update` reads the definitions from the table when they are not up to date
// (the dataset's UpdateIndexDefs).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "rtl/db/defs/def_collection.h"
#include "rtl/db/defs/enum_set.h"

namespace rtl {

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TEnumSet<TIndexOption>;

class TIndexDef : public TNamedItem {
public:
  TIndexDef() = default;

  const std::u16string& Fields() const { return FFields; }
  void SetFields(const std::u16string& value);
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions value);
  const std::u16string& DescFields() const { return FDescFields; }
  void SetDescFields(const std::u16string& value);
  const std::u16string& CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const std::u16string& value);
  const std::u16string& Expression() const { return FExpression; }
  void SetExpression(const std::u16string& value);
  // Takes source's name and every property.
  void Assign(const TIndexDef& source);

protected:
  void AssignItem(const TNamedItem& source) override;

private:
  std::u16string FFields;
  std::u16string FDescFields;
  std::u16string FCaseInsFields;
  std::u16string FExpression;
  TIndexOptions FOptions;
};

class TIndexDefs : public TDefCollection {
public:
  explicit TIndexDefs(TDataSet* dataSet);

  TIndexDef* AddIndexDef();
  TIndexDef* Add(const std::u16string& name, const std::u16string& fields, TIndexOptions options);
  TIndexDef* Items(int index) const { return static_cast<TIndexDef*>(ItemAt(index)); }
  TIndexDef* operator[](int index) const { return Items(index); }
  // Raises "Index '%s' not found".
  TIndexDef* Find(std::u16string_view name) const;
  // Skips descending and expression indexes (and, with `caseInsensitive`,
  // those that are not case-insensitive); the first index whose field list
  // equals `fields` ignoring case, else the first whose list begins with
  // `fields` and continues with ";" there; nullptr when none. Updates first.
  TIndexDef* GetIndexForFields(std::u16string_view fields, bool caseInsensitive);
  // As GetIndexForFields without case rule; raises "No index for fields '%s'".
  TIndexDef* FindIndexForFields(std::u16string_view fields);
  void Assign(const TIndexDefs& source) { AssignItems(source); }
  void Update();

protected:
  std::unique_ptr<TNamedItem> CreateItem() const override;
  const char16_t* ClassName() const override { return u"TIndexDefs"; }
};

}  // namespace rtl
