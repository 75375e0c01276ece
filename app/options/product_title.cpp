#include "app/options/product_title.h"

namespace app {

std::u16string ProductTitleFor(std::u16string_view languageCode) {
  if (languageCode == u"DE") return u"Talvo Wayquill - Wissensdatenbank";
  if (languageCode == u"FR") return u"Talvo Wayquill - Base de connaissances";
  return u"Talvo Wayquill - Knowledge Base";
}

}  // namespace app
