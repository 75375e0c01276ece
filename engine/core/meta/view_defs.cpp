/*
 * Keeps view definitions and answers which views depend on a given name. Each view holds its
 * children's names together with a parallel array of name hashes; the names are what gets stored,
 * and dependency lookups compare the hashes alone. Code that changes the names must bring the
 * hashes up to date, as the constructor, Assign and LoadFromStream do.
 */
#include "engine/core/meta/view_defs.h"

#include <vector>

#include "engine/core/meta/stream_form.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"

namespace adl {

TADLViewDef::TADLViewDef() : FChildrenCRC(0, 10, 100) {}

TADLViewDef::TADLViewDef(std::u16string_view name, std::u16string_view selectStatement,
                         const TADLWideStringList& childrenNames, const TADLWideStringList* columnNames,
                         bool withCheckOption, std::u16string_view comment)
    : FSelectStatement(selectStatement),
      FComment(comment),
      FWithCheckOption(withCheckOption),
      FChildrenCRC(0, 10, 100),
      FCreationDate(rtl::Now()) {
  SetName(name);
  for (int32_t i = 0; i < childrenNames.Count(); ++i) FChildrenNames.Add(childrenNames.Strings(i));
  RebuildChildrenCRC();
  if (columnNames != nullptr) {
    for (int32_t i = 0; i < columnNames->Count(); ++i) FColumnNames.Add(columnNames->Strings(i));
  }
}

void TADLViewDef::RebuildChildrenCRC() {
  // Emptied first, so a load into a used object doesn't keep old hashes. The array holds signed
  // values: a hash of 4294967295 is kept as -1, and FindChild applies the same cast before it
  // searches.
  FChildrenCRC.SetSize(0);
  for (int32_t i = 0; i < FChildrenNames.Count(); ++i)
    FChildrenCRC.Append(static_cast<int32_t>(GetNameHashW(FChildrenNames.GetString(i), true)));
}

bool TADLViewDef::FindChild(uint32_t crc) const { return FChildrenCRC.IsValueExists(static_cast<int32_t>(crc)); }

void TADLViewDef::Assign(const TADLMetaObjectDef& source) {
  TADLMetaObjectDef::Assign(source);
  const auto* view = dynamic_cast<const TADLViewDef*>(&source);
  if (view == nullptr) return;
  FSelectStatement = view->FSelectStatement;
  FComment = view->FComment;
  FWithCheckOption = view->FWithCheckOption;
  // Hashes and names are copied as a pair, which keeps them in step without hashing again.
  FChildrenCRC.Assign(view->FChildrenCRC);
  FChildrenNames.Assign(&view->FChildrenNames);
  FColumnNames.Assign(&view->FColumnNames);
  FCreationDate = view->FCreationDate;
}

void TADLViewDef::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDef::LoadFromStream(stream);
  LoadWideStringFromStream(FSelectStatement, stream, 12555);
  LoadWideStringFromStream(FComment, stream, 12576);
  LoadBooleanFromStream(FWithCheckOption, stream, 12556);
  FChildrenNames.LoadFromStream(stream);
  FColumnNames.LoadFromStream(stream);
  // Has to follow the load of FChildrenNames, from which the hashes are made.
  RebuildChildrenCRC();
}

void TADLViewDef::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDef::SaveToStream(stream);
  SaveWideStringToStream(FSelectStatement, stream, 12558);
  SaveWideStringToStream(FComment, stream, 12559);
  SaveBooleanToStream(FWithCheckOption, stream, 12575);
  FChildrenNames.SaveToStream(stream, false);
  FColumnNames.SaveToStream(stream, false);
}

TADLViewDef* TADLViewDefs::InternalAddCreated() { return AddNew(); }

bool TADLViewDefs::FindChildren(std::u16string_view name) const {
  // Hashed with the same flag as in RebuildChildrenCRC; otherwise equal names could give different
  // values.
  const uint32_t crc = GetNameHashW(name, true);
  for (const TADLViewDef* def : *this) {
    if (def->FindChild(crc)) return true;
  }
  return false;
}

void TADLViewDefs::DeleteChildren(std::u16string_view name) {
  // The hashes of the names whose readers go: the name, then each view
  // deleted on the way, so that no view is left reading a deleted one.
  std::vector<uint32_t> gone{GetNameHashW(name, true)};
  // The list grows while it is walked, hence the index and the size read afresh on each pass. If
  // V1 reads T and V2 reads V1, deleting T's children removes V1 in the first pass and V2 in the
  // second. Each added hash costs one view, so the loop ends.
  for (std::size_t next = 0; next < gone.size(); ++next) {
    // Runs downwards so that a deletion does not shift the entries still to be visited.
    for (int32_t i = Count() - 1; i >= 0; --i) {
      if (!GetDef(i)->FindChild(gone[next])) continue;
      // The name is needed for a later pass and has to be read before Delete removes the
      // definition.
      gone.push_back(GetNameHashW(GetDef(i)->Name(), true));
      Delete(i);
    }
  }
}

void TADLViewDefs::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDefs::LoadFromStream(stream);
  LoadDefinitions(stream);
}

void TADLViewDefs::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDefs::SaveToStream(stream);
  SaveDefinitions(stream);
}

}  // namespace adl
