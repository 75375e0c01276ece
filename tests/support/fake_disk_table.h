// A disk table as the storage routines see it (TADLDiskTableAccess), over
// a page store of the tests' choosing: table id 7, TableState 1, name "T",
// the field definitions the test fills, RandomSearchRetryCount 10.
#pragma once

#include "engine/core/meta/field_defs.h"
#include "engine/storage/record/disk_table_access.h"
#include "engine/table/data/table_page_access.h"

namespace adl::test {

class TFakeDiskTable : public TADLDiskTableAccess {
public:
  explicit TFakeDiskTable(TADLPageManager* pm) : Pages(pm) {}
  TADLTablePageAccess& StoragePages() override { return Pages; }
  int32_t StorageTableID() const override { return 7; }
  uint32_t StorageTableState() const override { return 1; }
  std::u16string StorageTableName() const override { return u"T"; }
  const TADLFieldDefs& StorageFieldDefs() const override { return FieldDefs; }
  int32_t StorageRandomSearchRetryCount() const override { return 10; }
  // Changed at every look: nothing read is taken as still holding.
  uint64_t StorageChangeCount() const override { return ++FChangeCount; }

  TADLTablePageAccess Pages;
  TADLFieldDefs FieldDefs;

private:
  mutable uint64_t FChangeCount = 0;
};

}  // namespace adl::test
