/*
 * Encodes each piece on its own and joins the pieces afterwards, so the ",", "?" and "&" between
 * them stay bare while the same characters inside the text do not.
 */
#include "ui/shell/mail_to.h"

#include <QStringList>
#include <QUrl>

#include "ui/base/qt_text.h"
#include "ui/shell/shell_open.h"

namespace ui {

namespace {

QString Encoded(const QString& text, const QByteArray& keep = {}) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

// Reduces every break to LF first; turning LF into CR LF directly would give an existing CR LF a
// second CR.
QString WithCrLf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

std::u16string MailToAddress(const std::vector<std::u16string>& recipients, const std::u16string& subject,
                             const std::u16string& body) {
  QStringList addresses;
  for (const std::u16string& line : recipients) {
    // Cuts at the first "="; a line such as "=Name" leaves an empty address and is dropped below.
    const QString address = ToQString(line).section(u'=', 0, 0).trimmed();
    if (!address.isEmpty()) addresses << Encoded(address, "@");
  }
  QStringList fields;
  if (!subject.empty()) fields << QStringLiteral("subject=") + Encoded(ToQString(subject));
  if (!body.empty()) fields << QStringLiteral("body=") + Encoded(WithCrLf(ToQString(body)));
  QString address = QStringLiteral("mailto:") + addresses.join(u',');
  if (!fields.isEmpty()) address += u'?' + fields.join(u'&');
  return FromQString(address);
}

bool MailTo(const std::vector<std::u16string>& recipients, const std::u16string& subject, const std::u16string& body) {
  return ShellOpen(MailToAddress(recipients, subject, body));
}

}  // namespace ui
