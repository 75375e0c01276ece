#include "engine/core/meta/constraint_defs.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/text/name_hash.h"

namespace adl {
namespace {

// Bytes a stored constraint column takes at least: its id and an empty name.
constexpr int32_t MinStoredColumnSize = 8;

struct TColumnCodes {
  int32_t Count;
  int32_t ObjectID;
  int32_t Name;
};

constexpr TColumnCodes UniqueColumnWriteCodes = {30394, 30395, 30397};
constexpr TColumnCodes UniqueColumnReadCodes = {30309, 30310, 30311};
constexpr TColumnCodes ForeignKeyColumnWriteCodes = {11414, 11415, 11416};
constexpr TColumnCodes ForeignKeyColumnReadCodes = {11404, 11405, 11406};

void SaveColumns(const TADLConstraintColumns& columns, rtl::TStream& stream, const TColumnCodes& codes) {
  SaveScalarToStream(static_cast<int32_t>(columns.size()), stream, codes.Count);
  for (const TADLConstraintColumn& column : columns) {
    SaveScalarToStream(column.ColumnObjectID, stream, codes.ObjectID);
    SaveWideStringToStream(column.ColumnName, stream, codes.Name);
  }
}

void LoadColumns(TADLConstraintColumns& columns, rtl::TStream& stream, const TColumnCodes& codes) {
  columns.resize(static_cast<std::size_t>(LoadCountFromStream(stream, MinStoredColumnSize, codes.Count)));
  for (TADLConstraintColumn& column : columns) {
    LoadScalarFromStream(column.ColumnObjectID, stream, codes.ObjectID);
    LoadWideStringFromStream(column.ColumnName, stream, codes.Name);
  }
}

template <typename TEnum>
void LoadEnumFromStream(TEnum& value, rtl::TStream& stream, int32_t nativeErrorCode) {
  uint8_t byte = 0;
  LoadScalarFromStream(byte, stream, nativeErrorCode);
  value = static_cast<TEnum>(byte);
}

}  // namespace

void TADLConstraintDef::Assign(const TADLMetaObjectDef& source) {
  TADLMetaObjectDef::Assign(source);
  if (const auto* constraint = dynamic_cast<const TADLConstraintDef*>(&source))
    FConstraintType = constraint->FConstraintType;
}

void TADLConstraintDefNotNull::Assign(const TADLMetaObjectDef& source) {
  TADLConstraintDef::Assign(source);
  const auto* notNull = dynamic_cast<const TADLConstraintDefNotNull*>(&source);
  if (notNull == nullptr) return;
  FColumnName = notNull->FColumnName;
  FColumnObjectID = notNull->FColumnObjectID;
}

void TADLConstraintDefNotNull::LoadFromStream(rtl::TStream& stream) {
  TADLConstraintDef::LoadFromStream(stream);
  LoadScalarFromStream(FColumnObjectID, stream, 10251);
  LoadWideStringFromStream(FColumnName, stream, 10256);
}

void TADLConstraintDefNotNull::SaveToStream(rtl::TStream& stream) const {
  TADLConstraintDef::SaveToStream(stream);
  SaveScalarToStream(FColumnObjectID, stream, 10242);
  SaveWideStringToStream(FColumnName, stream, 10247);
}

void TADLConstraintDefCheck::Assign(const TADLMetaObjectDef& source) {
  TADLConstraintDef::Assign(source);
  const auto* check = dynamic_cast<const TADLConstraintDefCheck*>(&source);
  if (check == nullptr) return;
  FColumnName = check->FColumnName;
  FColumnObjectID = check->FColumnObjectID;
  FMinValue.Assign(&check->FMinValue, true);
  FMaxValue.Assign(&check->FMaxValue, true);
}

void TADLConstraintDefCheck::LoadFromStream(rtl::TStream& stream) {
  TADLConstraintDef::LoadFromStream(stream);
  LoadScalarFromStream(FColumnObjectID, stream, 10232);
  LoadWideStringFromStream(FColumnName, stream, 10237);
  FMinValue.LoadFromStream(stream);
  FMaxValue.LoadFromStream(stream);
}

void TADLConstraintDefCheck::SaveToStream(rtl::TStream& stream) const {
  TADLConstraintDef::SaveToStream(stream);
  SaveScalarToStream(FColumnObjectID, stream, 10229);
  SaveWideStringToStream(FColumnName, stream, 10225);
  FMinValue.SaveToStream(stream);
  FMaxValue.SaveToStream(stream);
}

void TADLConstraintDefUnique::Assign(const TADLMetaObjectDef& source) {
  TADLConstraintDef::Assign(source);
  const auto* unique = dynamic_cast<const TADLConstraintDefUnique*>(&source);
  if (unique == nullptr) return;
  FIndexName = unique->FIndexName;
  FIndexObjectID = unique->FIndexObjectID;
  Columns = unique->Columns;
}

void TADLConstraintDefUnique::LoadFromStream(rtl::TStream& stream) {
  TADLConstraintDef::LoadFromStream(stream);
  LoadScalarFromStream(FIndexObjectID, stream, 30317);
  LoadWideStringFromStream(FIndexName, stream, 30396);
  LoadColumns(Columns, stream, UniqueColumnReadCodes);
}

void TADLConstraintDefUnique::SaveToStream(rtl::TStream& stream) const {
  TADLConstraintDef::SaveToStream(stream);
  SaveScalarToStream(FIndexObjectID, stream, 30318);
  SaveWideStringToStream(FIndexName, stream, 30400);
  SaveColumns(Columns, stream, UniqueColumnWriteCodes);
}

void TADLConstraintDefForeignKeyAction::SetReferencedTableName(std::u16string_view value) {
  FReferencedTableName = value;
  FReferencedTableNameCRC = GetNameHashW(FReferencedTableName, true);
}

void TADLConstraintDefForeignKeyAction::Assign(const TADLMetaObjectDef& source) {
  TADLConstraintDef::Assign(source);
  const auto* action = dynamic_cast<const TADLConstraintDefForeignKeyAction*>(&source);
  if (action == nullptr) return;
  FReferencedTableName = action->FReferencedTableName;
  FReferencedTableNameCRC = action->FReferencedTableNameCRC;
  FReferencedTableObjectID = action->FReferencedTableObjectID;
  FReferencedFKName = action->FReferencedFKName;
  FReferencedFKObjectID = action->FReferencedFKObjectID;
  FDeleteAction = action->FDeleteAction;
  FUpdateAction = action->FUpdateAction;
  FMatchType = action->FMatchType;
  Columns = action->Columns;
}

void TADLConstraintDefForeignKeyAction::LoadFromStream(rtl::TStream& stream) {
  TADLConstraintDef::LoadFromStream(stream);
  std::u16string referencedTableName;
  LoadWideStringFromStream(referencedTableName, stream, 11398);
  SetReferencedTableName(referencedTableName);
  LoadScalarFromStream(FReferencedTableObjectID, stream, 11400);
  LoadWideStringFromStream(FReferencedFKName, stream, 11439);
  LoadScalarFromStream(FReferencedFKObjectID, stream, 11441);
  LoadEnumFromStream(FDeleteAction, stream, 11402);
  LoadEnumFromStream(FUpdateAction, stream, 11403);
  LoadEnumFromStream(FMatchType, stream, 11401);
  LoadColumns(Columns, stream, ForeignKeyColumnReadCodes);
}

void TADLConstraintDefForeignKeyAction::SaveToStream(rtl::TStream& stream) const {
  TADLConstraintDef::SaveToStream(stream);
  SaveWideStringToStream(FReferencedTableName, stream, 11408);
  SaveScalarToStream(FReferencedTableObjectID, stream, 11410);
  SaveWideStringToStream(FReferencedFKName, stream, 11436);
  SaveScalarToStream(FReferencedFKObjectID, stream, 11438);
  SaveScalarToStream<uint8_t>(FDeleteAction, stream, 11412);
  SaveScalarToStream<uint8_t>(FUpdateAction, stream, 11413);
  SaveScalarToStream<uint8_t>(FMatchType, stream, 11411);
  SaveColumns(Columns, stream, ForeignKeyColumnWriteCodes);
}

TADLConstraintDefForeignKey* TADLConstraintDefs::AddFK() {
  FForeignKeysExists = true;
  return AddNew<TADLConstraintDefForeignKey>();
}

TADLConstraintDefForeignKeyAction* TADLConstraintDefs::AddFKAction() {
  FForeignKeysActionsExists = true;
  return AddNew<TADLConstraintDefForeignKeyAction>();
}

TADLConstraintDef* TADLConstraintDefs::AddByType(uint8_t constraintType) {
  switch (constraintType) {
    case ctPK: return AddPK();
    case ctFK: return AddFK();
    case ctUnique: return AddUnique();
    case ctNotNull: return AddNotNull();
    case ctCheck: return AddCheck();
    case ctFKAction: return AddFKAction();
    default: return nullptr;
  }
}

void TADLConstraintDefs::Delete(int32_t index) {
  TADLMetaObjectDefs::Delete(index);
  FForeignKeysExists = FForeignKeysActionsExists = false;
  for (const TADLConstraintDef* def : *this) {
    if (def->ConstraintType() == ctFK) FForeignKeysExists = true;
    if (def->ConstraintType() == ctFKAction) FForeignKeysActionsExists = true;
  }
}

void TADLConstraintDefs::Clear() {
  TADLMetaObjectDefList<TADLConstraintDef>::Clear();
  FForeignKeysExists = FForeignKeysActionsExists = false;
}

void TADLConstraintDefs::Assign(const TADLMetaObjectDefs& source) {
  Clear();
  for (int32_t i = 0; i < source.Count(); ++i) {
    const auto* def = static_cast<const TADLConstraintDef*>(source.GetDef(i));
    TADLConstraintDef* copy = AddByType(def->ConstraintType());
    if (copy == nullptr) throw EADLException(30035, msg::SNotImplementedYet);
    copy->Assign(*def);
  }
}

void TADLConstraintDefs::LoadFromStream(rtl::TStream& stream) {
  TADLMetaObjectDefs::LoadFromStream(stream);
  for (int32_t i = 0; i < FLoadedItemCount; ++i) {
    uint8_t constraintType = 0;
    LoadScalarFromStream(constraintType, stream, 10220);
    TADLConstraintDef* def = AddByType(constraintType);
    if (def == nullptr) throw EADLException(30316, msg::SUnknownConstraintType, {constraintType});
    def->LoadFromStream(stream);
  }
}

void TADLConstraintDefs::SaveToStream(rtl::TStream& stream) const {
  TADLMetaObjectDefs::SaveToStream(stream);
  for (const TADLConstraintDef* def : *this) {
    SaveScalarToStream<uint8_t>(def->ConstraintType(), stream, 10219);
    def->SaveToStream(stream);
  }
}

bool TADLConstraintDefs::ForeignKeysActionsExist(
    TADLConstraintForeignKeyAction (TADLConstraintDefForeignKeyAction::*action)() const) const {
  if (!FForeignKeysActionsExists) return false;
  for (const TADLConstraintDef* def : *this) {
    if (def->ConstraintType() != ctFKAction) continue;
    if ((static_cast<const TADLConstraintDefForeignKeyAction*>(def)->*action)() != cfkaNoAction) return true;
  }
  return false;
}

bool TADLConstraintDefs::GetForeignKeysActionsUpdateExists() const {
  return ForeignKeysActionsExist(&TADLConstraintDefForeignKeyAction::UpdateAction);
}

bool TADLConstraintDefs::GetForeignKeysActionsDeleteExists() const {
  return ForeignKeysActionsExist(&TADLConstraintDefForeignKeyAction::DeleteAction);
}

void TADLConstraintDefs::ExtractForeignKeys(TADLConstraintDefs* dest) {
  const bool foreignKeysExists = FForeignKeysExists;
  const bool foreignKeysActionsExists = FForeignKeysActionsExists;
  auto isForeignKeyPart = [](const TADLConstraintDef* def) {
    return def->ConstraintType() == ctFK || def->ConstraintType() == ctFKAction;
  };
  if (dest != nullptr) {
    for (const TADLConstraintDef* def : *this) {
      if (def->ConstraintType() == ctFK) dest->AddFK()->Assign(*def);
    }
  }
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (isForeignKeyPart(GetDef(i))) Delete(i);
  }
  FForeignKeysExists = foreignKeysExists;
  FForeignKeysActionsExists = foreignKeysActionsExists;
}

}  // namespace adl
