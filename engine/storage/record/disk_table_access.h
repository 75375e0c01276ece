// TADLDiskTableAccess: a disk table data as its page maps, value storage and
// record manager see it: the table's page access (its table cache), its
// table id and its current TableState, the stamp of every data page they
// read or change.
//
// The disk table data implements it; the storage routines hold it, not the
// whole table data, so that they are built and tested without it.
#pragma once

#include <cstdint>

namespace adl {

class TADLTablePageAccess;

class TADLDiskTableAccess {
public:
  virtual ~TADLDiskTableAccess() = default;

  virtual TADLTablePageAccess& StoragePages() = 0;
  virtual int32_t StorageTableID() const = 0;
  virtual uint32_t StorageTableState() const = 0;
};

}  // namespace adl
