#include "rtl/db/defs/index_defs.h"

#include "rtl/db/dataset/data_set.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/dataset/db_messages.h"
#include "rtl/text/text_case.h"

namespace rtl {

void TIndexDef::SetFields(const std::u16string& value) {
  SetProperty(FFields, value);
}

void TIndexDef::SetOptions(TIndexOptions value) {
  SetProperty(FOptions, value);
}

void TIndexDef::SetDescFields(const std::u16string& value) {
  SetProperty(FDescFields, value);
}

void TIndexDef::SetCaseInsFields(const std::u16string& value) {
  SetProperty(FCaseInsFields, value);
}

void TIndexDef::SetExpression(const std::u16string& value) {
  SetProperty(FExpression, value);
}

void TIndexDef::Assign(const TIndexDef& source) {
  SetName(source.Name());
  AssignItem(source);
  Changed();
}

void TIndexDef::AssignItem(const TNamedItem& source) {
  const auto& from = static_cast<const TIndexDef&>(source);
  FFields = from.FFields;
  FDescFields = from.FDescFields;
  FCaseInsFields = from.FCaseInsFields;
  FExpression = from.FExpression;
  FOptions = from.FOptions;
}

TIndexDefs::TIndexDefs(TDataSet* dataSet) : TDefCollection(dataSet) {}

std::unique_ptr<TNamedItem> TIndexDefs::CreateItem() const { return std::make_unique<TIndexDef>(); }

TIndexDef* TIndexDefs::AddIndexDef() {
  return static_cast<TIndexDef*>(AddItem(std::make_unique<TIndexDef>()));
}

TIndexDef* TIndexDefs::Add(const std::u16string& name, const std::u16string& fields,
                           TIndexOptions options) {
  if (IndexOf(name) >= 0)
    DatabaseErrorFmt(dbmsg::SDuplicateName, {name, ClassName()}, DataSet());
  return Updating([&] {
    TIndexDef* def = AddIndexDef();
    def->SetName(name);
    def->SetFields(fields);
    def->SetOptions(options);
    return def;
  });
}

TIndexDef* TIndexDefs::Find(std::u16string_view name) const {
  int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(dbmsg::SIndexNotFound, {name}, DataSet());
  return Items(i);
}

TIndexDef* TIndexDefs::GetIndexForFields(std::u16string_view fields, bool caseInsensitive) {
  Update();
  const TIndexOptions skipped{ixDescending, ixExpression};
  // First pass: the whole field list; second pass: a leading part of it.
  for (bool exact : {true, false}) {
    for (int i = 0; i < Count(); ++i) {
      TIndexDef* def = Items(i);
      if (!(def->Options() * skipped).Empty()) continue;
      if (caseInsensitive && !def->Options().Contains(ixCaseInsensitive)) continue;
      std::u16string_view own = def->Fields();
      if (exact) {
        if (SameText(own, fields)) return def;
      } else if (own.size() > fields.size() && own[fields.size()] == u';' &&
                 SameText(own.substr(0, fields.size()), fields)) {
        return def;
      }
    }
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(std::u16string_view fields) {
  TIndexDef* def = GetIndexForFields(fields, false);
  if (def == nullptr) DatabaseErrorFmt(dbmsg::SNoIndexForFields, {fields}, DataSet());
  return def;
}

void TIndexDefs::Update() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  UpdateDefs([dataSet] { dataSet->UpdateIndexDefs(); });
}

}  // namespace rtl
