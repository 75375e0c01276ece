#include "app/support/common/system_info.h"

#include "rtl/base/user_environment.h"

namespace app::support {

// The release this build is.
constexpr std::u16string_view kFileVersion = u"2.3.0.0";

std::u16string cf_GetUserName() { return rtl::UserName(); }

std::u16string cf_GetComputerName() { return rtl::ComputerName(); }

std::u16string cf_GetUserLanguage() { return rtl::LocaleDisplayName(rtl::UserLocaleName()); }

std::u16string cf_GetFileVersion() { return std::u16string(kFileVersion); }

}  // namespace app::support
