// TADLForeignKeyDef and TADLForeignKeyDefs: the dataset components'
// foreign keys. Columns are names separated by ";" (a "," is taken too).
// The match type and actions have the order of the engine's constraint
// enumerations, so conversions copy ordinals. A list owns its definitions;
// names compare ignoring case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace adl {

enum TADLForeignKeyMatchType : uint8_t { fkmtDefault, fkmtFull, fkmtPartial };
enum TADLForeignKeyAction : uint8_t { fkaDefault, fkaCascade, fkaSetNull, fkaSetDefault, fkaNoAction };

struct TADLForeignKeyDef {
  std::u16string Name;
  TADLForeignKeyMatchType MatchType = fkmtDefault;
  TADLForeignKeyAction DeleteAction = fkaDefault;
  TADLForeignKeyAction UpdateAction = fkaDefault;
  std::u16string ReferencedTableName;
  std::u16string Columns;
};

class TADLForeignKeyDefs {
public:
  int32_t Count() const { return static_cast<int32_t>(FDefs.size()); }
  // nullptr outside the list.
  TADLForeignKeyDef* GetDef(int32_t index) const;
  void SetDef(int32_t index, std::unique_ptr<TADLForeignKeyDef> value);
  TADLForeignKeyDef* AddForeignKeyDef();
  TADLForeignKeyDef* Add(std::u16string_view name, std::u16string_view columns,
                         std::u16string_view referencedTableName, TADLForeignKeyMatchType matchType,
                         TADLForeignKeyAction deleteAction, TADLForeignKeyAction updateAction);
  int32_t IndexOf(std::u16string_view name) const;
  TADLForeignKeyDef* Find(std::u16string_view name) const;
  // 11396 "Cannot find foreign key '%s'".
  void DeleteForeignKeyDef(std::u16string_view name);
  // 11397 "Invalid item number - ItemNo = %d, ItemCount = %d".
  void Delete(int32_t index);
  void Clear() { FDefs.clear(); }
  void Assign(const TADLForeignKeyDefs& source);

private:
  std::vector<std::unique_ptr<TADLForeignKeyDef>> FDefs;
};

}  // namespace adl
