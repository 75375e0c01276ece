// The product's title as the windows show it, in the user's language: the
// main window's title and the upgrade dialog's caption.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The German form for "DE", the French form for "FR", the English form for
// every other language code.
std::u16string ProductTitleFor(std::u16string_view languageCode);

}  // namespace app
