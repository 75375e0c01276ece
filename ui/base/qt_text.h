// Text between the runtime's UTF-16 strings and Qt's: both are UTF-16, so the
// conversion copies code units unchanged.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

inline QString ToQString(std::u16string_view text) { return QStringView(text.data(), qsizetype(text.size())).toString(); }
inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace ui
