// TADLTable's answers to the framework's provider interface: the table's
// name as the command, its keys and order from its index definitions, and
// the provider's parameters as a range over the current index.
#include <memory>

#include "engine/dataset/table/table.h"
#include "rtl/db/defs/params.h"
#include "rtl/db/provider/provider_support.h"
#include "rtl/text/text_case.h"

namespace adl {
namespace {

// Every field name of the ";"-separated list is a field of the dataset.
bool AllIndexFieldsExist(rtl::TDataSet& dataSet, const std::u16string& fields) {
  std::size_t start = 0;
  while (start <= fields.size()) {
    std::size_t end = fields.find(u';', start);
    if (end == std::u16string::npos) end = fields.size();
    if (dataSet.FindField(fields.substr(start, end - start)) == nullptr) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::u16string TADLTable::PSGetKeyFields() {
  std::u16string result = TADLDataSet::PSGetKeyFields();
  if (!result.empty() || !Exists()) return result;
  IndexDefs().Update();
  const bool noFields = Fields()->Count() == 0;
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const rtl::TIndexDef& def = *IndexDefs()[i];
    const bool unique = def.Options().Contains(rtl::ixUnique) || def.Options().Contains(rtl::ixPrimary);
    if (unique && (noFields || AllIndexFieldsExist(*this, def.Fields()))) return def.Fields();
  }
  return {};
}

void TADLTable::PSSetCommandText(const std::u16string& commandText) {
  if (!commandText.empty()) SetTableName(commandText);
}

std::unique_ptr<rtl::TIndexDef> TADLTable::PSGetDefaultOrder() {
  IndexDefs().Update();
  const auto usable = [&](const rtl::TIndexDef* def) { return def != nullptr && AllIndexFieldsExist(*this, def->Fields()); };
  const rtl::TIndexDef* chosen = nullptr;
  // A failed lookup of either counts as no choice.
  try {
    if (!IndexName().empty())
      chosen = IndexDefs().Find(IndexName());
    else if (!IndexFieldNames().empty())
      chosen = IndexDefs().GetIndexForFields(IndexFieldNames(), false);
  } catch (const rtl::EDatabaseError&) {
    chosen = nullptr;
  }
  if (!usable(chosen)) chosen = nullptr;
  for (rtl::TIndexOption kind : {rtl::ixPrimary, rtl::ixUnique})
    for (int i = 0; chosen == nullptr && i < IndexDefs().Count(); ++i)
      if (IndexDefs()[i]->Options().Contains(kind) && usable(IndexDefs()[i])) chosen = IndexDefs()[i];
  if (chosen == nullptr) return nullptr;
  auto copy = std::make_unique<rtl::TIndexDef>();
  copy->Assign(*chosen);
  return copy;
}

std::unique_ptr<rtl::TIndexDefs> TADLTable::PSGetIndexDefs(rtl::TIndexOptions indexTypes) {
  IndexDefs().Update();
  return rtl::SelectIndexDefs(IndexDefs(), indexTypes);
}

void TADLTable::PSSetParams(rtl::TParams* params) {
  if (params != nullptr && params->Count() > 0) {
    Open();
    // A named parameter fills its field, an unnamed one the index field of
    // its position; the same values bound both ends of the range.
    const auto assignBound = [&] {
      for (int i = 0; i < params->Count(); ++i) {
        const rtl::TParam& param = *(*params)[i];
        rtl::TField* field = param.Name().empty() ? GetIndexField(i) : FieldByName(param.Name());
        field->SetValue(param.Value());
      }
    };
    SetRangeStart();
    assignBound();
    SetRangeEnd();
    assignBound();
    ApplyRange();
  } else if (Active()) {
    CancelRange();
  }
  PSReset();
}

}  // namespace adl
