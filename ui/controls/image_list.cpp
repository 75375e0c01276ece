/*
 * Keeps icons in a vector whose positions are the indexes handed out, so an index stays valid
 * until the list is cleared.
 */
#include "ui/controls/image_list.h"

#include <QPixmap>

#include "rtl/base/exceptions.h"
#include "ui/base/qt_text.h"

namespace ui {

int TImageList::Add(const QIcon& icon) {
  FIcons.push_back(icon);
  return Count() - 1;
}

int TImageList::AddFromFile(std::u16string_view fileName) {
  QPixmap pixmap(ToQString(fileName));
  // Throwing before Add leaves the list as it was.
  if (pixmap.isNull()) throw rtl::Exception(u"No image in \"" + std::u16string(fileName) + u"\"");
  return Add(QIcon(pixmap));
}

QIcon TImageList::Icon(int index) const {
  return index >= 0 && index < Count() ? FIcons[size_t(index)] : QIcon();
}

}  // namespace ui
