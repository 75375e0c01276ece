// The repair of a damaged table by copying what can still be read into a
// fresh table (TADLCursor::RepairTable, whose contract this is).
//
// Works through the cursor's and the session's operations alone, so every
// storage inherits it. The damaged table is never deleted unless every
// record was copied.
#pragma once

#include <functional>
#include <string>

namespace adl {

class TADLBaseSession;
class TADLConstraintDefs;
class TADLCursor;

// The copy's progress (0 to 100): 0 before the first record, then whenever
// the share of records read passes the next whole number, and 100 at the
// end. Setting abort stops the copy after the record in hand: the result is
// false then, and nothing more is reported.
using TADLRepairProgress = std::function<void(double progress, bool& abort)>;

bool RepairTableByCopy(TADLCursor& cursor, std::string& log, TADLBaseSession* newSession,
                       TADLConstraintDefs* constraintDefs, const TADLRepairProgress& onProgress = {});

}  // namespace adl
