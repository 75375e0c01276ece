// The referenced and referencing tables of the key-action tests over local
// cursors: Id (integer, primary key PK_<name>), Name (string 20) and Pid
// (integer); the child's Pid references PARENT and deletes with it, indexed
// as ByPid when asked, else found by a scan.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/table/manager/constraint_manager.h"
#include "rtl/text/code_page.h"
#include "support/test_storage.h"

namespace adl::test {

inline constexpr int32_t ParentIdField = 0;
inline constexpr int32_t ParentPidField = 2;

// A key of one column on `column` referring to `referenced`.
inline void AddColumnKey(TADLConstraintDefs& constraints, std::u16string_view name, std::u16string_view referenced,
                         std::u16string_view column, TADLConstraintForeignKeyAction onDelete) {
  TADLConstraintDefForeignKey& key = *constraints.AddFK();
  key.SetName(name);
  key.SetReferencedTableName(referenced);
  key.Columns.push_back({std::u16string(column), -1});
  key.SetDeleteAction(onDelete);
}

inline void ParentChildDefinitions(std::u16string_view name, bool child, bool indexedPid, TADLFieldDefs& fields,
                                   TADLIndexDefs& indexes, TADLConstraintDefs& constraints) {
  AddField(fields, u"Id", aftInteger);
  AddField(fields, u"Name", aftString, 20);
  AddField(fields, u"Pid", aftInteger);
  IndexDefToConstraintDef(AddIndex(indexes, u"PK_" + std::u16string(name), {u"Id"}, true), constraints);
  if (!child) return;
  if (indexedPid) AddIndex(indexes, u"ByPid", {u"Pid"});
  AddColumnKey(constraints, u"FK_CHILD", u"PARENT", u"Pid", cfkaCascade);
}

// Posts the record (id, NULL, pid) through the open cursor.
inline void InsertWithParent(TADLLocalCursor& cursor, int32_t id, int32_t pid) {
  uint8_t* record = cursor.CurrentRecordBuffer();
  cursor.InternalInitRecord(record, true);
  cursor.SetFieldData(ParentIdField, &id, record);
  cursor.SetFieldData(ParentPidField, &pid, record);
  cursor.InternalInsert();
  cursor.InternalPost(true);
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
}

}  // namespace adl::test
