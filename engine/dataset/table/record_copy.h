// CopyDataSetRecords: copies every record of one open dataset into another,
// field by field, and collects what went wrong in a text log instead of
// stopping at the first bad record. It is the copy step of table import,
// export, restructure and repair and of INSERT ... SELECT.
//
// Fields are matched by name, or by position (optionally renamed through
// fieldNames, one destination name per source position). For an import,
// restructure or repair into an engine dataset, auto-increment values are
// carried over unchanged and the destination's counters are set afterwards
// so that new records continue after the copied ones. Progress (0 to 100)
// goes to the OnProgress of the table named by progressOnSource; an abort
// there ends the copy without an error. Neither dataset is opened or closed,
// and no transaction is started: each record is posted on its own.
#pragma once

#include <string>

#include "engine/dataset/database/database.h"

namespace rtl {
class TDataSet;
}

namespace adl {

class TADLWideStringList;

void CopyDataSetRecords(rtl::TDataSet& source, rtl::TDataSet& destination, bool progressOnSource,
                        TADLTableOperation operation, bool matchFieldsByName,
                        const TADLWideStringList* fieldNames, std::u16string& errorLog);

}  // namespace adl
