/*
 * Keeps an ordered list of column definitions and copies them member by member. The list owns each
 * definition through a unique_ptr, so pointers from AddFieldDef, Add and Find survive growth of
 * the list but die when their entry is deleted, replaced or cleared. Lookup by name is a linear
 * search that returns the first match, and adding does not refuse a duplicate name.
 */
#include "engine/dataset/definitions/adv_field_defs.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/text/text_case.h"

namespace adl {

// Copying is spelled out by hand, so a member added to the class must be added here too, or copies
// keep the target's old value.
void TADLAdvFieldDef::Assign(const TADLAdvFieldDef& source) {
  Name = source.Name;
  DataType = source.DataType;
  Required = source.Required;
  Size = source.Size;
  AutoincIncrement = source.AutoincIncrement;
  AutoincInitialValue = source.AutoincInitialValue;
  AutoincMinValue = source.AutoincMinValue;
  AutoincMaxValue = source.AutoincMaxValue;
  AutoincCycled = source.AutoincCycled;
  BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
  BlobCompressionMode = source.BlobCompressionMode;
  BlobBlockSize = source.BlobBlockSize;
  FDefaultValue.Assign(&source.FDefaultValue, true);
  FMinValue.Assign(&source.FMinValue, true);
  FMaxValue.Assign(&source.FMaxValue, true);
}

void TADLAdvFieldDefs::SetDef(int32_t index, std::unique_ptr<TADLAdvFieldDef> value) {
  // Replacing an entry frees the old definition. The new one must not be null, because IndexOf,
  // IsVarcharExists and Assign dereference each entry.
  FDefs.at(static_cast<size_t>(index)) = std::move(value);
}

TADLAdvFieldDef* TADLAdvFieldDefs::AddFieldDef() {
  FDefs.push_back(std::make_unique<TADLAdvFieldDef>());
  return FDefs.back().get();
}

TADLAdvFieldDef* TADLAdvFieldDefs::Add(std::u16string_view name, TADLAdvancedFieldType dataType, int32_t size,
                                       bool required) {
  TADLAdvFieldDef* def = AddFieldDef();
  def->Name = name;
  def->DataType = dataType;
  def->Size = size;
  def->Required = required;
  return def;
}

int32_t TADLAdvFieldDefs::IndexOf(std::u16string_view name) const {
  // Compared unit by unit: no upper-cased copies of the names.
  for (size_t i = 0; i < FDefs.size(); ++i) {
    if (rtl::SameText(FDefs[i]->Name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

TADLAdvFieldDef* TADLAdvFieldDefs::Find(std::u16string_view name) const {
  const int32_t index = IndexOf(name);
  return index < 0 ? nullptr : FDefs[static_cast<size_t>(index)].get();
}

void TADLAdvFieldDefs::DeleteFieldDef(std::u16string_view fieldName) {
  const int32_t index = IndexOf(fieldName);
  if (index < 0) throw EADLException(30349, msg::SFieldNotFound, {std::u16string(fieldName)});
  FDefs.erase(FDefs.begin() + index);
}

bool TADLAdvFieldDefs::IsVarcharExists() const {
  for (const auto& def : FDefs) {
    if (def->DataType == aftString || def->DataType == aftWideString) return true;
  }
  return false;
}

void TADLAdvFieldDefs::Assign(const TADLAdvFieldDefs& source) {
  // The target is emptied first, so source must be a different list.
  Clear();
  for (const auto& def : source.FDefs) AddFieldDef()->Assign(*def);
}

}  // namespace adl
