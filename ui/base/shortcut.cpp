#include "ui/base/shortcut.h"

#include <QKeySequence>

#include "rtl/base/exceptions.h"
#include "ui/base/qt_text.h"

namespace ui {

TShortCut TextToShortCut(std::u16string_view text) {
  if (text.empty()) return 0;
  const QKeySequence sequence = QKeySequence::fromString(ToQString(text), QKeySequence::PortableText);
  if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
    throw rtl::EConvertError(u"Invalid shortcut \"" + std::u16string(text) + u"\"");
  }
  return sequence[0].toCombined();
}

std::u16string ShortCutToText(TShortCut shortCut) {
  if (shortCut == 0) return {};
  return FromQString(QKeySequence(QKeyCombination::fromCombined(int(shortCut))).toString(QKeySequence::PortableText));
}

}  // namespace ui
