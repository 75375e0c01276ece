#include "engine/dataset/system/format_settings.h"

#include "engine/core/value/conversion.h"

namespace adl {

// The core keeps the one copy; datasets read it from here.
void SetEngineFormatSettings(const rtl::FormatSettings& settings) { SetValueFormatSettings(settings); }

const rtl::FormatSettings& EngineFormatSettings() { return ValueFormatSettings(); }

}  // namespace adl
