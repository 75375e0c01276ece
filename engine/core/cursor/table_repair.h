// The repair of a damaged table by copying what can still be read into a
// fresh table (TADLCursor::RepairTable, whose contract this is).
//
// Works through the cursor's and the session's operations alone, so every
// storage inherits it. The damaged table is never deleted unless every
// record was copied.
#pragma once

#include <string>

namespace adl {

class TADLBaseSession;
class TADLConstraintDefs;
class TADLCursor;

bool RepairTableByCopy(TADLCursor& cursor, std::string& log, TADLBaseSession* newSession,
                       TADLConstraintDefs* constraintDefs);

}  // namespace adl
