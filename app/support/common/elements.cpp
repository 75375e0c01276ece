#include "app/support/common/elements.h"

#include <exception>

#include "app/support/messages/message_boxes.h"
#include "rtl/text/trim.h"

namespace app::support {
namespace {

// Where the count-th occurrence of the separator starts (count from 1).
std::size_t Occurrence(const std::u16string& text, const std::u16string& separator, int count) {
  if (separator.empty()) return std::u16string::npos;
  std::size_t at = 0;
  for (int i = 1;; ++i) {
    at = text.find(separator, at);
    if (at == std::u16string::npos || i == count) return at;
    at += separator.size();
  }
}

}  // namespace

int cf_CountElements(const std::u16string& text, const std::u16string& separator) {
  try {
    if (rtl::Trim(text).empty()) return 0;
    int count = 1;
    if (separator.empty()) return count;
    for (std::size_t at = text.find(separator); at != std::u16string::npos; at = text.find(separator, at + separator.size()))
      ++count;
    return count;
  } catch (const std::exception&) {
    return -1;
  }
}

std::u16string cf_GetElement(const std::u16string& text, const std::u16string& separator, uint16_t index) {
  try {
    if (index == 0) {
      MsgInfo(u"Elemente zählen bei 1 beginnen!", 0);
      return u"error";
    }
    const int count = cf_CountElements(text, separator);
    if (count < index) return {};
    if (index == 1) return text.substr(0, Occurrence(text, separator, 1));
    const std::size_t start = Occurrence(text, separator, index - 1) + separator.size();
    if (index == count) return text.substr(start);
    return text.substr(start, Occurrence(text, separator, index) - start);
  } catch (const std::exception&) {
    return u"error";
  }
}

}  // namespace app::support
