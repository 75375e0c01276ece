// The constraints of a table (NOT NULL, CHECK, UNIQUE, PRIMARY KEY, FOREIGN
// KEY and the foreign key's action side) and TADLConstraintDefs, the list
// of them.
//
// A foreign key is kept as a pair: the ctFK definition in the referencing
// table and a ctFKAction definition in the referenced table; each names the
// other table in ReferencedTableName / ReferencedTableObjectID and the other
// definition in ReferencedFKName / ReferencedFKObjectID. The delete and
// update actions are read on the ctFKAction side.
//
// Stored forms after the definition's head (the list writes each
// definition's type byte before it, 10219 / 10220):
//   NOT NULL     ColumnObjectID 4 (10242 / 10251), ColumnName (10247 / 10256)
//   CHECK        ColumnObjectID 4 (10229 / 10232), ColumnName (10225 / 10237),
//                MinValue and MaxValue in the typed-value form
//   UNIQUE, PK   IndexObjectID 4 (30318 / 30317), IndexName (30400 / 30396),
//                column count 4 (30394 / 30309), per column ColumnObjectID 4
//                (30395 / 30310) and ColumnName (30397 / 30311)
//   FK, action   ReferencedTableName (11408 / 11398), ReferencedTableObjectID
//                4 (11410 / 11400), ReferencedFKName (11436 / 11439),
//                ReferencedFKObjectID 4 (11438 / 11441), DeleteAction 1
//                (11412 / 11402), UpdateAction 1 (11413 / 11403), MatchType
//                1 (11411 / 11401), column count 4 (11414 / 11404), per
//                column ColumnObjectID 4 (11415 / 11405), ColumnName (11416 /
//                11406)
// An unknown type byte raises 30316 "Unknown Constraint Type: '%d'".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value/variant.h"
#include "engine/core/meta/object_defs.h"

namespace adl {

enum TADLConstraintType : uint8_t { ctPK, ctFK, ctUnique, ctNotNull, ctCheck, ctFKAction };

enum TADLConstraintForeignKeyAction : uint8_t {
  cfkaDefault,
  cfkaCascade,
  cfkaSetNull,
  cfkaSetDefault,
  cfkaNoAction
};

enum TADLConstraintForeignKeyMatchType : uint8_t { cfkmtDefault, cfkmtFull, cfkmtPartial };

struct TADLConstraintColumn {
  std::u16string ColumnName;
  int32_t ColumnObjectID = -1;
};

using TADLConstraintColumns = std::vector<TADLConstraintColumn>;

class TADLConstraintDef : public TADLMetaObjectDef {
public:
  TADLConstraintType ConstraintType() const { return FConstraintType; }
  // Copies the base and the constraint type; descendants their own fields
  // when source is of their class.
  void Assign(const TADLMetaObjectDef& source) override;

protected:
  explicit TADLConstraintDef(TADLConstraintType constraintType) : FConstraintType(constraintType) {}

private:
  TADLConstraintType FConstraintType;
};

// NOT NULL on one column.
class TADLConstraintDefNotNull : public TADLConstraintDef {
public:
  TADLConstraintDefNotNull() : TADLConstraintDef(ctNotNull) {}
  const std::u16string& ColumnName() const { return FColumnName; }
  void SetNames(std::u16string_view columnName) { FColumnName = columnName; }
  int32_t ColumnObjectID() const { return FColumnObjectID; }
  void SetColumnObjectID(int32_t value) { FColumnObjectID = value; }

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

private:
  std::u16string FColumnName;
  int32_t FColumnObjectID = -1;
};

// CHECK on one column with a lower and an upper value, NULL when new; the
// constraint manager decides what they mean.
class TADLConstraintDefCheck : public TADLConstraintDef {
public:
  TADLConstraintDefCheck() : TADLConstraintDef(ctCheck) {}
  const std::u16string& ColumnName() const { return FColumnName; }
  void SetNames(std::u16string_view columnName) { FColumnName = columnName; }
  int32_t ColumnObjectID() const { return FColumnObjectID; }
  void SetColumnObjectID(int32_t value) { FColumnObjectID = value; }
  TADLVariant& MinValue() { return FMinValue; }
  const TADLVariant& MinValue() const { return FMinValue; }
  TADLVariant& MaxValue() { return FMaxValue; }
  const TADLVariant& MaxValue() const { return FMaxValue; }

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

private:
  std::u16string FColumnName;
  int32_t FColumnObjectID = -1;
  TADLVariant FMinValue;
  TADLVariant FMaxValue;
};

// UNIQUE over columns, served by the named index.
class TADLConstraintDefUnique : public TADLConstraintDef {
public:
  TADLConstraintDefUnique() : TADLConstraintDef(ctUnique) {}
  const std::u16string& IndexName() const { return FIndexName; }
  void SetIndexName(std::u16string_view value) { FIndexName = value; }
  int32_t IndexObjectID() const { return FIndexObjectID; }
  void SetIndexObjectID(int32_t value) { FIndexObjectID = value; }
  TADLConstraintColumns Columns;

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

protected:
  explicit TADLConstraintDefUnique(TADLConstraintType constraintType) : TADLConstraintDef(constraintType) {}

private:
  std::u16string FIndexName;
  int32_t FIndexObjectID = -1;
};

class TADLConstraintDefPrimary : public TADLConstraintDefUnique {
public:
  TADLConstraintDefPrimary() : TADLConstraintDefUnique(ctPK) {}
};

// The action side of a foreign key, kept by the referenced table.
class TADLConstraintDefForeignKeyAction : public TADLConstraintDef {
public:
  TADLConstraintDefForeignKeyAction() : TADLConstraintDef(ctFKAction) {}
  const std::u16string& ReferencedTableName() const { return FReferencedTableName; }
  // Also sets ReferencedTableNameCRC, the upper-cased name hash.
  void SetReferencedTableName(std::u16string_view value);
  // Kept with the name, so that a check of every record need not hash it.
  uint32_t ReferencedTableNameCRC() const { return FReferencedTableNameCRC; }
  int32_t ReferencedTableObjectID() const { return FReferencedTableObjectID; }
  void SetReferencedTableObjectID(int32_t value) { FReferencedTableObjectID = value; }
  const std::u16string& ReferencedFKName() const { return FReferencedFKName; }
  void SetReferencedFKName(std::u16string_view value) { FReferencedFKName = value; }
  int32_t ReferencedFKObjectID() const { return FReferencedFKObjectID; }
  void SetReferencedFKObjectID(int32_t value) { FReferencedFKObjectID = value; }
  TADLConstraintForeignKeyAction DeleteAction() const { return FDeleteAction; }
  void SetDeleteAction(TADLConstraintForeignKeyAction value) { FDeleteAction = value; }
  TADLConstraintForeignKeyAction UpdateAction() const { return FUpdateAction; }
  void SetUpdateAction(TADLConstraintForeignKeyAction value) { FUpdateAction = value; }
  TADLConstraintForeignKeyMatchType MatchType() const { return FMatchType; }
  void SetMatchType(TADLConstraintForeignKeyMatchType value) { FMatchType = value; }
  TADLConstraintColumns Columns;

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

protected:
  explicit TADLConstraintDefForeignKeyAction(TADLConstraintType constraintType)
      : TADLConstraintDef(constraintType) {}

private:
  std::u16string FReferencedTableName;
  uint32_t FReferencedTableNameCRC = 0;
  int32_t FReferencedTableObjectID = -1;
  std::u16string FReferencedFKName;
  int32_t FReferencedFKObjectID = -1;
  TADLConstraintForeignKeyAction FDeleteAction = cfkaDefault;
  TADLConstraintForeignKeyAction FUpdateAction = cfkaDefault;
  TADLConstraintForeignKeyMatchType FMatchType = cfkmtDefault;
};

// The foreign key itself, kept by the referencing table.
class TADLConstraintDefForeignKey : public TADLConstraintDefForeignKeyAction {
public:
  TADLConstraintDefForeignKey() : TADLConstraintDefForeignKeyAction(ctFK) {}
};

class TADLConstraintDefs : public TADLMetaObjectDefList<TADLConstraintDef> {
public:
  TADLConstraintDefNotNull* AddNotNull() { return AddNew<TADLConstraintDefNotNull>(); }
  TADLConstraintDefCheck* AddCheck() { return AddNew<TADLConstraintDefCheck>(); }
  TADLConstraintDefPrimary* AddPK() { return AddNew<TADLConstraintDefPrimary>(); }
  TADLConstraintDefUnique* AddUnique() { return AddNew<TADLConstraintDefUnique>(); }
  // Both set their flag below.
  TADLConstraintDefForeignKey* AddFK();
  TADLConstraintDefForeignKeyAction* AddFKAction();

  // Frees the definition and recomputes both flags from what remains.
  void Delete(int32_t index) override;
  // Frees every definition; both flags false.
  void Clear() override;
  // Clears, then adds a copy of each of source's definitions by its type,
  // names unchecked (30035 "Not implemented yet" for a type value beyond
  // the known ones).
  void Assign(const TADLMetaObjectDefs& source) override;
  // The count, then per definition its type byte and its stored form.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

  bool ForeignKeysExists() const { return FForeignKeysExists; }
  bool ForeignKeysActionsExists() const { return FForeignKeysActionsExists; }
  // Some ctFKAction definition has an update (delete) action other than
  // cfkaNoAction; cfkaDefault counts as an action.
  bool GetForeignKeysActionsUpdateExists() const;
  bool GetForeignKeysActionsDeleteExists() const;

  // Removes (and frees) every ctFK and ctFKAction definition, first adding
  // a copy of each ctFK one to dest when given. The flags stay as they were.
  void ExtractForeignKeys(TADLConstraintDefs* dest);

protected:
  const char* ClassName() const override { return "TADLConstraintDefs"; }

private:
  // A new definition of that type appended; nullptr for an unknown type.
  TADLConstraintDef* AddByType(uint8_t constraintType);
  bool ForeignKeysActionsExist(TADLConstraintForeignKeyAction (TADLConstraintDefForeignKeyAction::*action)()
                                   const) const;

  bool FForeignKeysExists = false;
  bool FForeignKeysActionsExists = false;
};

}  // namespace adl
