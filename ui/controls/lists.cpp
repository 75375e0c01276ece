/*
 * Wraps Qt's combo box, list and slider, with the widget holding the items, the selection and the
 * text. Items() goes through a TItemStrings whose accessors act on the widget, so there is no
 * second list to keep in step. Widget signals lead to OnChange, for changes by the program as well
 * as the user. The colour and font boxes build on the combo box, the check list on the list box.
 */
#include "ui/controls/lists.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>

#include "ui/base/qt_text.h"
#include "ui/controls/item_strings.h"

namespace ui {

TsComboBox::TsComboBox(rtl::TComponent* owner) : TsComboBox(owner, new QComboBox) {}

TsComboBox::TsComboBox(rtl::TComponent* owner, QComboBox* combo) : TControl(owner, combo) {
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { Fire(OnChange); });
  // Typing can change the text while the index stays, so the text is watched too.
  QObject::connect(combo, &QComboBox::editTextChanged, combo, [this] { Fire(OnChange); });
  FItems = std::make_unique<TItemStrings>(TItemStrings::TAccess{
      [combo] { return int(combo->count()); },
      [combo](int i) { return FromQString(combo->itemText(i)); },
      [combo](int i, const std::u16string& s) { combo->setItemText(i, ToQString(s)); },
      [combo](int i, const std::u16string& s) {
        // A list that gains items keeps showing no item until one is chosen.
        const QSignalBlocker block(combo);
        const int index = combo->currentIndex();
        combo->insertItem(i, ToQString(s));
        // An empty box would make its first inserted item current, so -1 is put back. A chosen
        // item stays chosen, because the box moves the index along with it. The blocked signals
        // keep all this from firing OnChange.
        if (index < 0) combo->setCurrentIndex(-1);
      },
      [combo](int i) { combo->removeItem(i); },
      [combo] { combo->clear(); }});
}

TsComboBox::~TsComboBox() = default;

QComboBox* TsComboBox::Combo() const { return static_cast<QComboBox*>(Widget()); }
std::u16string TsComboBox::Caption() const { return FromQString(Combo()->currentText()); }

void TsComboBox::SetCaption(const std::u16string& text) {
  if (Combo()->isEditable()) {
    Combo()->setEditText(ToQString(text));
  } else {
    // An unknown text gives -1 here, which clears the choice.
    Combo()->setCurrentIndex(Combo()->findText(ToQString(text)));
  }
}

void TsComboBox::SetStyle(TComboBoxStyle style) {
  Combo()->setEditable(style == csDropDown);
  // Typed text never becomes an item: the items are the program's.
  Combo()->setInsertPolicy(QComboBox::NoInsert);
}
int TsComboBox::ItemIndex() const { return Combo()->currentIndex(); }

// With 3 items, index 5 becomes -1 and selects nothing; 0 to 2 pass unchanged.
void TsComboBox::SetItemIndex(int index) { Combo()->setCurrentIndex(index < Combo()->count() ? index : -1); }

TsColorBox::TsColorBox(rtl::TComponent* owner) : TsComboBox(owner) {
  for (const uint32_t color : {0x000000u, 0x800000u, 0x008000u, 0x000080u, 0x808080u, 0xC0C0C0u, 0xFF0000u,
                               0x00FF00u, 0x0000FFu, 0xFFFF00u, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu}) {
    SetSelected(color);
  }
  // Each SetSelected above also chose the colour it added, so go back to the first, black.
  Combo()->setCurrentIndex(0);
}

uint32_t TsColorBox::Selected() const { return Combo()->currentData().toUInt(); }

void TsColorBox::SetSelected(uint32_t color) {
  // The top byte is dropped, so 0xFF0000FF and 0x0000FF find the same entry.
  color &= 0xFFFFFFu;
  int index = Combo()->findData(color);
  if (index < 0) {
    QPixmap swatch(16, 16);
    swatch.fill(QColor::fromRgb(color));
    // The number is stored as the item's data, which findData and Selected read; the text for
    // 0x0080FF is "#0080FF".
    Combo()->addItem(QIcon(swatch), QStringLiteral("#%1").arg(color, 6, 16, QChar(u'0')).toUpper(), color);
    index = Combo()->count() - 1;
  }
  Combo()->setCurrentIndex(index);
}

TsFontComboBox::TsFontComboBox(rtl::TComponent* owner) : TsComboBox(owner, new QFontComboBox) {}

void TsFontComboBox::SetFontName(const std::u16string& name) {
  static_cast<QFontComboBox*>(Combo())->setCurrentFont(QFont(ToQString(name)));
}

TsListBox::TsListBox(rtl::TComponent* owner) : TControl(owner, new QListWidget) {
  QListWidget* list = List();
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this] { Fire(OnChange); });
  FItems = std::make_unique<TItemStrings>(TItemStrings::TAccess{
      [list] { return int(list->count()); },
      [list](int i) { return FromQString(list->item(i)->text()); },
      [list](int i, const std::u16string& s) { list->item(i)->setText(ToQString(s)); },
      [this, list](int i, const std::u16string& s) {
        auto* item = new QListWidgetItem(ToQString(s));
        // A row shows a check box only once it has a check state. The cast is made at each
        // insertion, when the whole object exists; during this constructor it would give null.
        if (dynamic_cast<TsCheckListBox*>(this) != nullptr) item->setCheckState(Qt::Unchecked);
        list->insertItem(i, item);
      },
      [list](int i) { delete list->takeItem(i); },
      [list] { list->clear(); }});
}

TsListBox::~TsListBox() = default;

QListWidget* TsListBox::List() const { return static_cast<QListWidget*>(Widget()); }
int TsListBox::ItemIndex() const { return List()->currentRow(); }
void TsListBox::SetItemIndex(int index) { List()->setCurrentRow(index); }

TsCheckListBox::TsCheckListBox(rtl::TComponent* owner) : TsListBox(owner) {}

// index must name an existing row, since the item is used directly.
bool TsCheckListBox::Checked(int index) const { return List()->item(index)->checkState() == Qt::Checked; }

void TsCheckListBox::SetChecked(int index, bool checked) {
  List()->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

TsTrackBar::TsTrackBar(rtl::TComponent* owner) : TControl(owner, new QSlider(Qt::Horizontal)) {
  auto* slider = static_cast<QSlider*>(Widget());
  QObject::connect(slider, &QSlider::valueChanged, slider, [this] { Fire(OnChange); });
}

int TsTrackBar::Position() const { return static_cast<QSlider*>(Widget())->value(); }
// The slider clamps to its range: with 0 to 10, a position of 15 becomes 10.
void TsTrackBar::SetPosition(int position) { static_cast<QSlider*>(Widget())->setValue(position); }
void TsTrackBar::SetRange(int minValue, int maxValue) { static_cast<QSlider*>(Widget())->setRange(minValue, maxValue); }

}  // namespace ui
