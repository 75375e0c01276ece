// TADLViewDef, a stored view (its SELECT text, the tables and views the
// SELECT reads, its column names), and TADLViewDefs, the database's view
// catalogue.
//
// Stored form after the definition's head: SelectStatement (UTF-16 string,
// 12558 / 12555), Comment (12559 / 12576), WithCheckOption 1 byte (12575 /
// 12556), then ChildrenNames and ColumnNames in the name-array form
// (collections/name_array.h). CreationDate is not stored (the catalogue sets it when
// the view is created); ChildrenCRC is rebuilt from ChildrenNames on load.
// A list stores its count, then each view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/collections/containers.h"
#include "engine/core/meta/object_defs.h"
#include "engine/core/collections/name_array.h"
#include "rtl/time/date_time.h"

namespace adl {

class TADLWideStringList;

class TADLViewDef : public TADLMetaObjectDef {
public:
  TADLViewDef();
  // CreationDate now; the children's names and their hashes in the same
  // order; the column names when given.
  TADLViewDef(std::u16string_view name, std::u16string_view selectStatement, const TADLWideStringList& childrenNames,
              const TADLWideStringList* columnNames, bool withCheckOption, std::u16string_view comment);

  const std::u16string& SelectStatement() const { return FSelectStatement; }
  void SetSelectStatement(std::u16string_view value) { FSelectStatement = value; }
  const std::u16string& Comment() const { return FComment; }
  void SetComment(std::u16string_view value) { FComment = value; }
  bool WithCheckOption() const { return FWithCheckOption; }
  void SetWithCheckOption(bool value) { FWithCheckOption = value; }
  rtl::TDateTime CreationDate() const { return FCreationDate; }
  void SetCreationDate(rtl::TDateTime value) { FCreationDate = value; }
  // The upper-cased name hashes of the children, in ChildrenNames' order.
  const TADLIntegerArray& ChildrenCRC() const { return FChildrenCRC; }
  // The tables and views the SELECT reads.
  const TADLObjectNameArray& ChildrenNames() const { return FChildrenNames; }
  // The view's column names; empty when the view does not name them.
  const TADLObjectNameArray& ColumnNames() const { return FColumnNames; }

  // Whether some child's hash is crc.
  bool FindChild(uint32_t crc) const;

  void Assign(const TADLMetaObjectDef& source) override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

private:
  void RebuildChildrenCRC();

  std::u16string FSelectStatement;
  std::u16string FComment;
  bool FWithCheckOption = false;
  TADLIntegerArray FChildrenCRC;
  TADLObjectNameArray FChildrenNames;
  TADLObjectNameArray FColumnNames;
  rtl::TDateTime FCreationDate = 0;
};

class TADLViewDefs : public TADLMetaObjectDefList<TADLViewDef> {
public:
  TADLViewDef* InternalAddCreated() override;
  TADLViewDef* AddCreated() { return InternalAddCreated(); }

  // Whether some view reads a table or view of that name (by hash).
  bool FindChildren(std::u16string_view name) const;
  // Removes every view that reads name, and the views reading those.
  void DeleteChildren(std::u16string_view name);

  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;

protected:
  const char* ClassName() const override { return "TADLViewDefs"; }
};

}  // namespace adl
