#include "ui/dialogs/file_filter.h"

#include "ui/base/qt_text.h"

namespace ui {

QStringList ConvertFilter(std::u16string_view filter) {
  QStringList result;
  const QStringList parts = ToQString(filter).split(u'|');
  if (filter.empty()) return result;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns;
    if (i + 1 < parts.size()) {
      for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
        const QString clean = pattern.trimmed();
        if (!clean.isEmpty()) patterns << (clean == u"*.*" ? QStringLiteral("*") : clean);
      }
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    if (description.isEmpty() && i + 1 >= parts.size()) continue;
    result << description + QStringLiteral(" (") + patterns.join(QChar(u' ')) + QChar(u')');
  }
  return result;
}

}  // namespace ui
