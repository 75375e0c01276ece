// TADLIndexedTable: a table data as its indexes and record managers see it:
// the table's page access, its field definitions, its current data state
// and its record manager.
//
// The table data object derives from it; the B-tree index and the record
// managers hold it, not the whole table data, so that they are built and
// tested without it. Thread-safety is the table data's.
#pragma once

#include <cstdint>

#include "engine/table/data/table_page_access.h"

namespace adl {

class TADLFieldDefs;
class TADLBaseRecordManager;

class TADLIndexedTable : public TADLTablePageAccess {
public:
  using TADLTablePageAccess::TADLTablePageAccess;

  // The field definitions of the table's field manager; nullptr while the
  // table has no field manager.
  virtual const TADLFieldDefs* IndexFieldDefs() const = 0;
  // The table's data state counter (TableState of its table state record),
  // the stamp of every index page the table reads or changes.
  virtual uint32_t CurrentTableState() const = 0;
  // nullptr while the table has none.
  virtual TADLBaseRecordManager* RecordManager() const = 0;
  // Grows with every change of the table this process makes or notices
  // (each operation as it starts and ends, commits, rollbacks, another
  // process's commit): what an index remembers of its pages holds only
  // while it stays.
  virtual uint64_t ChangeCount() const = 0;
  // Whether the index pages are this process's alone and every session
  // sees the same pages (a temporary table): an index may then keep what
  // it learnt of its leaves between operations while nothing changes.
  virtual bool IndexPagesUnshared() const { return false; }
};

}  // namespace adl
