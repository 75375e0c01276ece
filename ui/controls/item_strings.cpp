/*
 * Checks an index against the current count, then passes the call to the accessor that works on
 * the widget's items.
 */
#include "ui/controls/item_strings.h"

#include "rtl/text/number_text.h"

namespace ui {

void TItemStrings::Check(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw rtl::EStringListError(u"List index out of bounds (" + rtl::IntToStr(index) + u")");
  }
}

void TItemStrings::Insert(int index, const std::u16string& s) {
  // Inserting at Count() appends, so with 3 items the indexes 0 to 3 pass.
  Check(index, Count() + 1);
  FAccess.Insert(index, s);
}

void TItemStrings::Delete(int index) {
  Check(index, Count());
  FAccess.Delete(index);
}

std::u16string TItemStrings::Get(int index) const {
  Check(index, Count());
  return FAccess.Get(index);
}

void TItemStrings::Put(int index, const std::u16string& s) {
  Check(index, Count());
  FAccess.Put(index, s);
}

}  // namespace ui
