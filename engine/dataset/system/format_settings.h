// The program's number and date text settings as the engine uses them: set
// once from the program's language before the first session, read by the
// value conversions (dates in SQL text and filters) and by every dataset's
// field text. English until set.
#pragma once

#include "rtl/text/format_settings.h"

namespace adl {

void SetEngineFormatSettings(const rtl::FormatSettings& settings);
const rtl::FormatSettings& EngineFormatSettings();

}  // namespace adl
