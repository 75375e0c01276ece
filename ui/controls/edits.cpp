#include "ui/controls/edits.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

#include "rtl/base/exceptions.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/controls/item_strings.h"
#include "ui/dialogs/dialog_service.h"

namespace ui {

TsEdit::TsEdit(rtl::TComponent* owner) : TsEdit(owner, new QLineEdit, nullptr) {}

TsEdit::TsEdit(rtl::TComponent* owner, QWidget* widget, QLineEdit* edit)
    : TControl(owner, widget), FEdit(edit != nullptr ? edit : static_cast<QLineEdit*>(widget)) {
  QObject::connect(FEdit, &QLineEdit::textChanged, widget, [this] { Fire(OnChange); });
}

std::u16string TsEdit::Caption() const { return FromQString(FEdit->text()); }
void TsEdit::SetCaption(const std::u16string& text) { FEdit->setText(ToQString(text)); }
bool TsEdit::ReadOnly() const { return FEdit->isReadOnly(); }
void TsEdit::SetReadOnly(bool readOnly) { FEdit->setReadOnly(readOnly); }
void TsEdit::SetMaxLength(int length) { FEdit->setMaxLength(length > 0 ? length : 32767); }
void TsEdit::SelectAll() { FEdit->selectAll(); }
std::u16string TsEdit::SelText() const { return FromQString(FEdit->selectedText()); }
void TsEdit::CopyToClipboard() { FEdit->copy(); }
void TsEdit::PasteFromClipboard() { FEdit->paste(); }

TSearchBox::TSearchBox(rtl::TComponent* owner) : TsEdit(owner) {
  Edit()->setClearButtonEnabled(true);
  QObject::connect(Edit(), &QLineEdit::returnPressed, Widget(), [this] { Fire(OnInvokeSearch); });
  // Emptied by the user (its clear button, or the last character deleted),
  // the box searches at once: an empty box filters nothing, and the list
  // and its filter mark must say so.
  QObject::connect(Edit(), &QLineEdit::textEdited, Widget(), [this](const QString& text) {
    if (text.isEmpty()) Fire(OnInvokeSearch);
  });
}

struct TsDirectoryEdit::TParts {
  QWidget* Box;
  QLineEdit* Edit;
  QToolButton* Button;

  static TParts Make() {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    TParts parts{box, new QLineEdit(box), new QToolButton(box)};
    parts.Button->setText(QStringLiteral("…"));
    layout->addWidget(parts.Edit, 1);
    layout->addWidget(parts.Button);
    box->setFocusProxy(parts.Edit);
    return parts;
  }
};

TsDirectoryEdit::TsDirectoryEdit(rtl::TComponent* owner) : TsDirectoryEdit(owner, TParts::Make()) {}

TsDirectoryEdit::TsDirectoryEdit(rtl::TComponent* owner, const TParts& parts) : TsEdit(owner, parts.Box, parts.Edit) {
  QObject::connect(parts.Button, &QToolButton::clicked, parts.Box, [this] { Guarded([this] { Browse(); }); });
}

bool TsDirectoryEdit::Browse() {
  std::u16string folder = Text();
  if (!Dialogs().SelectFolder(FDialogText, folder)) return false;
  SetText(folder);
  return true;
}

TsDateEdit::TsDateEdit(rtl::TComponent* owner) : TsEdit(owner) { SetDateFormat(rtl::FormatSettings::German()); }

void TsDateEdit::SetDateFormat(const rtl::FormatSettings& settings) {
  std::u16string order;
  for (char16_t c : settings.ShortDateFormat)
    if ((c == u'd' || c == u'M' || c == u'y') && order.find(c) == std::u16string::npos) order += c;
  if (order.size() != 3) throw rtl::EConvertError(u"'" + settings.ShortDateFormat + u"' is not a date format");
  FOrder = order;
  FSeparator = settings.DateSeparator;
  // A separator that is a mask character of its own is escaped.
  const QString separator = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\").contains(QChar(FSeparator))
                                ? QStringLiteral("\\") + QChar(FSeparator)
                                : QString(QChar(FSeparator));
  QStringList fields;
  for (char16_t field : FOrder) fields << (field == u'y' ? QStringLiteral("9999") : QStringLiteral("99"));
  Edit()->clear();
  Edit()->setInputMask(fields.join(separator) + QStringLiteral(";_"));
}

rtl::TDateTime TsDateEdit::Date() const {
  const QString text = Edit()->text();
  QString digits = text;
  digits.remove(QChar(FSeparator));
  if (digits.trimmed().isEmpty()) return 0;
  const QStringList parts = text.split(QChar(FSeparator));
  int day = 0, month = 0, year = 0;
  bool ok = parts.size() == 3;
  for (int i = 0; ok && i < 3; ++i) {
    const QString part = parts[i].trimmed();
    const int value = part.toInt(&ok);
    switch (FOrder[i]) {
      case u'd': day = value; break;
      case u'M': month = value; break;
      default:
        year = value;
        ok = ok && part.size() == 4;
    }
  }
  rtl::TDateTime date = 0;
  if (!ok || !rtl::TryEncodeDate(uint16_t(year), uint16_t(month), uint16_t(day), date))
    throw rtl::EConvertError(u"'" + FromQString(text) + u"' is not a valid date");
  return date;
}

void TsDateEdit::SetDate(rtl::TDateTime date) {
  if (date == 0) {
    Edit()->clear();
    return;
  }
  uint16_t year = 0, month = 0, day = 0;
  rtl::DecodeDate(date, year, month, day);
  QStringList fields;
  for (char16_t field : FOrder) {
    if (field == u'y') fields << QStringLiteral("%1").arg(year, 4, 10, QChar(u'0'));
    else fields << QStringLiteral("%1").arg(field == u'd' ? day : month, 2, 10, QChar(u'0'));
  }
  Edit()->setText(fields.join(QChar(FSeparator)));
}

TsMemo::TsMemo(rtl::TComponent* owner) : TControl(owner, new QPlainTextEdit) {
  QPlainTextEdit* memo = Memo();
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { Fire(OnChange); });
  auto lines = [memo] {
    return memo->toPlainText().isEmpty() && memo->blockCount() == 1 ? QStringList()
                                                                      : memo->toPlainText().split(u'\n');
  };
  auto store = [memo](const QStringList& list) { memo->setPlainText(list.join(u'\n')); };
  FLines = std::make_unique<TItemStrings>(TItemStrings::TAccess{
      [lines] { return int(lines().size()); },
      [lines](int i) { return FromQString(lines().at(i)); },
      [lines, store](int i, const std::u16string& s) {
        QStringList list = lines();
        list[i] = ToQString(s);
        store(list);
      },
      [lines, store](int i, const std::u16string& s) {
        QStringList list = lines();
        list.insert(i, ToQString(s));
        store(list);
      },
      [lines, store](int i) {
        QStringList list = lines();
        list.removeAt(i);
        store(list);
      },
      [memo] { memo->clear(); }});
}

TsMemo::~TsMemo() = default;

QPlainTextEdit* TsMemo::Memo() const { return static_cast<QPlainTextEdit*>(Widget()); }
std::u16string TsMemo::Caption() const { return FromQString(Memo()->toPlainText().replace(u'\n', QStringLiteral("\r\n"))); }
void TsMemo::SetCaption(const std::u16string& text) {
  Memo()->setPlainText(ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
void TsMemo::SetReadOnly(bool readOnly) { Memo()->setReadOnly(readOnly); }
void TsMemo::SetWordWrap(bool wrap) {
  Memo()->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
std::u16string TsMemo::SelText() const { return FromQString(Memo()->textCursor().selectedText()); }
void TsMemo::CopyToClipboard() { Memo()->copy(); }
void TsMemo::PasteFromClipboard() { Memo()->paste(); }

TsSpinEdit::TsSpinEdit(rtl::TComponent* owner) : TControl(owner, new QSpinBox) {
  auto* spin = static_cast<QSpinBox*>(Widget());
  spin->setRange(-2147483647, 2147483647);
  QObject::connect(spin, &QSpinBox::valueChanged, spin, [this] { Fire(OnChange); });
}
std::u16string TsSpinEdit::Caption() const { return FromQString(static_cast<QSpinBox*>(Widget())->text()); }
void TsSpinEdit::SetCaption(const std::u16string& text) {
  static_cast<QSpinBox*>(Widget())->setValue(ToQString(text).trimmed().toInt());
}
int TsSpinEdit::Value() const { return static_cast<QSpinBox*>(Widget())->value(); }
void TsSpinEdit::SetValue(int value) { static_cast<QSpinBox*>(Widget())->setValue(value); }
void TsSpinEdit::SetRange(int minValue, int maxValue) { static_cast<QSpinBox*>(Widget())->setRange(minValue, maxValue); }

TsDecimalSpinEdit::TsDecimalSpinEdit(rtl::TComponent* owner) : TControl(owner, new QDoubleSpinBox) {
  auto* spin = static_cast<QDoubleSpinBox*>(Widget());
  spin->setRange(-1e15, 1e15);
  QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin, [this] { Fire(OnChange); });
}
std::u16string TsDecimalSpinEdit::Caption() const { return FromQString(static_cast<QDoubleSpinBox*>(Widget())->text()); }
void TsDecimalSpinEdit::SetCaption(const std::u16string& text) {
  auto* spin = static_cast<QDoubleSpinBox*>(Widget());
  spin->setValue(spin->valueFromText(ToQString(text).trimmed()));
}
double TsDecimalSpinEdit::Value() const { return static_cast<QDoubleSpinBox*>(Widget())->value(); }
void TsDecimalSpinEdit::SetValue(double value) { static_cast<QDoubleSpinBox*>(Widget())->setValue(value); }
void TsDecimalSpinEdit::SetDecimals(int decimals) { static_cast<QDoubleSpinBox*>(Widget())->setDecimals(decimals); }
void TsDecimalSpinEdit::SetRange(double minValue, double maxValue) {
  static_cast<QDoubleSpinBox*>(Widget())->setRange(minValue, maxValue);
}

}  // namespace ui
