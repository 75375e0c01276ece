#include "engine/table/manager/constraint_manager.h"

#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/system.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"

namespace adl {

void TADLBaseConstraintManager::LoadFromStream(rtl::TStream& stream) {
  FConstraintDefs.LoadFromStream(stream);
  if (FConstraintDefs.Count() > 0) FEmpty = false;
}

void TADLBaseConstraintManager::SaveToStream(rtl::TStream& stream) { FConstraintDefs.SaveToStream(stream); }

void TADLBaseConstraintManager::LinkObjectId(TADLConstraintDef& constraintDef) {
  const TADLFieldDefs& fieldDefs = FTableData->FieldManager()->FieldDefs();
  auto fieldObjectID = [&](std::u16string_view columnName, int32_t errorCode) {
    const TADLFieldDef* field = fieldDefs.GetFieldDefByName(columnName);
    if (field == nullptr) throw EADLException(errorCode, msg::SFieldNotFound, {columnName});
    return field->ObjectID();
  };
  switch (constraintDef.ConstraintType()) {
    case ctPK:
    case ctUnique: {
      auto& unique = static_cast<TADLConstraintDefUnique&>(constraintDef);
      bool primary = constraintDef.ConstraintType() == ctPK;
      const TADLIndexDef* index = FTableData->IndexManager()->IndexDefs().GetIndexDefByName(unique.IndexName());
      if (index == nullptr)
        throw EADLException(primary ? 30325 : 30326, msg::SConstraintIndexNotFound, {unique.IndexName()});
      unique.SetIndexObjectID(index->ObjectID());
      for (TADLConstraintColumn& column : unique.Columns)
        column.ColumnObjectID = fieldObjectID(column.ColumnName, primary ? 30331 : 30332);
      break;
    }
    case ctFK:
      for (TADLConstraintColumn& column : static_cast<TADLConstraintDefForeignKey&>(constraintDef).Columns)
        column.ColumnObjectID = fieldObjectID(column.ColumnName, 11419);
      break;
    case ctNotNull: {
      auto& notNull = static_cast<TADLConstraintDefNotNull&>(constraintDef);
      notNull.SetColumnObjectID(fieldObjectID(notNull.ColumnName(), 30027));
      break;
    }
    case ctCheck: {
      auto& check = static_cast<TADLConstraintDefCheck&>(constraintDef);
      check.SetColumnObjectID(fieldObjectID(check.ColumnName(), 30027));
      break;
    }
    case ctFKAction:
      break;
  }
}

void TADLBaseConstraintManager::LinkObjectIds() {
  for (TADLConstraintDef* def : FConstraintDefs) LinkObjectId(*def);
  FEmpty = FConstraintDefs.Count() == 0;
}

void TADLBaseConstraintManager::FillConstraintAutoNames() {
  for (TADLConstraintDef* def : FConstraintDefs) {
    if (!def->Name().empty()) continue;
    std::u16string name = u"$";
    switch (def->ConstraintType()) {
      case ctFK:
      case ctFKAction:
        name = rtl::AnsiToWide(GenerateUniqueName("FOREIGN_KEY_"));
        break;
      case ctNotNull:
        name += u"C_NotNull$" + static_cast<TADLConstraintDefNotNull*>(def)->ColumnName();
        break;
      case ctCheck:
        name += u"C_Check$" + static_cast<TADLConstraintDefCheck*>(def)->ColumnName();
        break;
      case ctPK:
      case ctUnique:
        throw EADLException(30038, msg::SNotImplementedYet);
    }
    std::u16string candidate = name;
    while (FConstraintDefs.GetDefByName(candidate) != nullptr) candidate = name + rtl::IntToStr(rtl::Random(65535));
    def->SetName(candidate);
  }
}

void TADLBaseConstraintManager::CheckConstraints(TADLCursor& /*cursor*/, int32_t /*sessionID*/,
                                                 uint8_t* /*newRecordBuffer*/, uint8_t* /*oldRecordBuffer*/,
                                                 bool /*toInsert*/, const TADLRecordID& /*currentRecordID*/,
                                                 bool /*skipFKCheck*/) {
  throw EADLException(30036, msg::SNotImplementedYet);
}

}  // namespace adl
