#include "engine/dataset/system/engine_version.h"

#include "rtl/text/float_text.h"
#include "rtl/text/format_settings.h"

namespace adl {

std::u16string EngineVersionText() {
  // English settings: the decimal point, without touching anyone's settings.
  return rtl::FloatToStrF(EngineVersion, rtl::ffFixed, 15, 2, rtl::FormatSettings::English()) + u" ";
}

}  // namespace adl
