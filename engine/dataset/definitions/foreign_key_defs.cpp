/*
 * Keeps an owned, ordered list of foreign key definitions, reached by position or by name. Each
 * definition sits behind its own unique_ptr, so a pointer handed out stays valid while the list
 * grows and dies when its entry is replaced, deleted or cleared. Name lookups go through IndexOf,
 * and deleting by name ends in deleting by position. Adding does not look for an equal name; with
 * duplicates the first match wins.
 */
#include "engine/dataset/definitions/foreign_key_defs.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "rtl/text/text_case.h"

namespace adl {

TADLForeignKeyDef* TADLForeignKeyDefs::GetDef(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FDefs[static_cast<size_t>(index)].get();
}

// Replaces an existing entry and destroys the old definition; at() throws std::out_of_range for a
// bad index, so this cannot append.
void TADLForeignKeyDefs::SetDef(int32_t index, std::unique_ptr<TADLForeignKeyDef> value) {
  FDefs.at(static_cast<size_t>(index)) = std::move(value);
}

TADLForeignKeyDef* TADLForeignKeyDefs::AddForeignKeyDef() {
  FDefs.push_back(std::make_unique<TADLForeignKeyDef>());
  return FDefs.back().get();
}

TADLForeignKeyDef* TADLForeignKeyDefs::Add(std::u16string_view name, std::u16string_view columns,
                                           std::u16string_view referencedTableName,
                                           TADLForeignKeyMatchType matchType, TADLForeignKeyAction deleteAction,
                                           TADLForeignKeyAction updateAction) {
  TADLForeignKeyDef* def = AddForeignKeyDef();
  def->Name = name;
  def->Columns = columns;
  def->ReferencedTableName = referencedTableName;
  def->MatchType = matchType;
  def->DeleteAction = deleteAction;
  def->UpdateAction = updateAction;
  return def;
}

int32_t TADLForeignKeyDefs::IndexOf(std::u16string_view name) const {
  const std::u16string upper = rtl::WideUpperCase(name);
  for (size_t i = 0; i < FDefs.size(); ++i) {
    if (rtl::WideUpperCase(FDefs[i]->Name) == upper) return static_cast<int32_t>(i);
  }
  return -1;
}

// An unknown name gives -1, which GetDef turns into nullptr.
TADLForeignKeyDef* TADLForeignKeyDefs::Find(std::u16string_view name) const { return GetDef(IndexOf(name)); }

void TADLForeignKeyDefs::DeleteForeignKeyDef(std::u16string_view name) {
  const int32_t index = IndexOf(name);
  if (index < 0) throw EADLException(11396, msg::SCannotFindForeignKey, {std::u16string(name)});
  Delete(index);
}

void TADLForeignKeyDefs::Delete(int32_t index) {
  if (index < 0 || index >= Count())
    throw EADLException(11397, msg::SInvalidItemNumber, {int64_t{index}, int64_t{Count()}});
  FDefs.erase(FDefs.begin() + index);
}

void TADLForeignKeyDefs::Assign(const TADLForeignKeyDefs& source) {
  Clear();
  // Copies the definitions themselves, so the two lists share no objects.
  for (const auto& def : source.FDefs) *AddForeignKeyDef() = *def;
}

}  // namespace adl
