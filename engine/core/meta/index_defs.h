// TADLIndexDef, one index of a table with its TADLIndexColumns, and
// TADLIndexDefs, a table's indexes.
//
// Stored form of a column: FieldName (UTF-16 string, 10354 / 10358),
// Descending 1 byte (10356 / 10360), CaseInsensitive 1 (10357 / 10361). Of
// an index after the definition's head: IndexType 1 (10344 / 10349),
// Unique 1 (10345 / 10350), Primary 1 (10346 / 10351), ColumnCount 4
// (10347 / 10352), RootPageNo 4 (10348 / 10353), then the columns. A list
// stores the count of its indexes that are not Temporary (10343 / 10159)
// and those indexes in order: temporary indexes live only as long as the
// open table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/meta/object_defs.h"

namespace rtl {
class TStrings;
}

namespace adl {

class TADLWideStringList;

enum TADLIndexType : uint8_t { itBTree, itAnotherOne };

class TADLIndexColumn {
public:
  const std::u16string& FieldName() const { return FFieldName; }
  // Also sets NameCRC, the upper-cased name hash.
  void SetFieldName(std::u16string_view value);
  uint32_t NameCRC() const { return FNameCRC; }
  bool Descending() const { return FDescending; }
  void SetDescending(bool value) { FDescending = value; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool value) { FCaseInsensitive = value; }

  void LoadFromStream(rtl::TStream& stream);
  void SaveToStream(rtl::TStream& stream) const;

  bool operator==(const TADLIndexColumn&) const = default;

private:
  std::u16string FFieldName;
  uint32_t FNameCRC = 0;
  bool FDescending = false;
  bool FCaseInsensitive = false;
};

class TADLIndexDef : public TADLMetaObjectDef {
public:
  TADLIndexType IndexType() const { return FIndexType; }
  void SetIndexType(TADLIndexType value) { FIndexType = value; }
  bool Unique() const { return FUnique; }
  void SetUnique(bool value) { FUnique = value; }
  bool Primary() const { return FPrimary; }
  void SetPrimary(bool value) { FPrimary = value; }
  // -1: no root page yet.
  int32_t RootPageNo() const { return FRootPageNo; }
  void SetRootPageNo(int32_t value) { FRootPageNo = value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) { FTemporary = value; }

  int32_t ColumnCount() const { return static_cast<int32_t>(FIndexColumns.size()); }
  // Grows with empty columns or drops the surplus.
  void SetColumnCount(int32_t value);
  // Index errors raise ERangeError.
  TADLIndexColumn& GetIndexColumn(int32_t index);
  const TADLIndexColumn& GetIndexColumn(int32_t index) const;

  // One column per field name; Descending where the second list holds
  // exactly "DESC", CaseInsensitive where the third holds exactly
  // "NO_CASE". Lists of other lengths raise 10278 / 10279 "Error -
  // different lists length. L1 = %d, L2 = %d".
  void AssignByNames(const rtl::TStrings& fieldNames, const rtl::TStrings& ascDescList,
                     const rtl::TStrings& caseSensitivityList);
  // The first column of that name (by hash), -1 when none.
  int32_t FindField(std::u16string_view fieldName) const;

  void Assign(const TADLMetaObjectDef& source) override;
  // Everything Assign copies equal.
  bool SameAs(const TADLIndexDef& other) const;
  // Loading makes the index not Temporary.
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

private:
  TADLIndexType FIndexType = itBTree;
  std::vector<TADLIndexColumn> FIndexColumns;
  bool FUnique = false;
  bool FPrimary = false;
  int32_t FRootPageNo = -1;
  bool FTemporary = false;
};

class TADLIndexDefs : public TADLMetaObjectDefList<TADLIndexDef> {
public:
  TADLIndexDef* InternalAddCreated() override;
  TADLIndexDef* AddCreated() { return InternalAddCreated(); }
  virtual TADLIndexDef* GetIndexDef(int32_t index) const { return GetDef(index); }
  // Frees the old definition.
  virtual void SetIndexDef(int32_t index, std::unique_ptr<TADLIndexDef> value) { SetDef(index, std::move(value)); }
  TADLIndexDef* GetIndexDefByName(std::u16string_view name) const { return GetDefByName(name); }
  // The first primary index, nullptr when none.
  TADLIndexDef* FindPrimaryIndex() const;

  // The ObjectID of the first index whose leading columns are the given
  // fields (names compared upper-cased), in order; "ASC" / "DESC" entries
  // demand that direction and "CASE" / "NO_CASE" that case sensitivity, any
  // other entry accepts both. -1 when none; with empty lists the first
  // index. Nil lists raise 10389..10391 "Nil pointer occured", lists of
  // other lengths 10276 / 10277.
  int32_t FindIndex(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                    const TADLWideStringList* caseSensitivityList) const;
  bool IsIndexExists(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                     const TADLWideStringList* caseSensitivityList) const {
    return FindIndex(fieldNames, ascDescList, caseSensitivityList) != -1;
  }

  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

protected:
  const char* ClassName() const override { return "TADLIndexDefs"; }
};

}  // namespace adl
