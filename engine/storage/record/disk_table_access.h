// TADLDiskTableAccess: a disk table data as its page maps, value storage and
// record manager see it: the table's page access (its table cache), its
// table id and its current TableState, the stamp of every data page they
// read or change; its name for messages, its field definitions (whose
// offsets give the stored row), the database's RandomSearchRetryCount and the
// count of the table's changes.
//
// The disk table data implements it; the storage routines hold it, not the
// whole table data, so that they are built and tested without it.
#pragma once

#include <cstdint>
#include <string>

namespace adl {

class TADLFieldDefs;
class TADLTablePageAccess;

class TADLDiskTableAccess {
public:
  virtual ~TADLDiskTableAccess() = default;

  virtual TADLTablePageAccess& StoragePages() = 0;
  virtual int32_t StorageTableID() const = 0;
  virtual uint32_t StorageTableState() const = 0;
  virtual std::u16string StorageTableName() const = 0;
  virtual const TADLFieldDefs& StorageFieldDefs() const = 0;
  virtual int32_t StorageRandomSearchRetryCount() const = 0;
  // Grows with every change of the table this process makes or notices
  // (TADLTableData::ChangeCount): what was read of the table's pages while
  // it stays as it is holds still.
  virtual uint64_t StorageChangeCount() const = 0;
};

}  // namespace adl
