// Choosing from items: TsComboBox (drop-down list, or editable with
// csDropDown), TsListBox, TsCheckListBox (items with check marks),
// TsColorBox, TsFontComboBox, and the TsTrackBar. ItemIndex is -1 for no
// item; OnChange follows the selection or the text.
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/collections/string_list.h"
#include "ui/controls/control.h"

class QComboBox;
class QListWidget;

namespace ui {

enum TComboBoxStyle { csDropDown, csDropDownList };

class TsComboBox : public TControl {
public:
  explicit TsComboBox(rtl::TComponent* owner);
  ~TsComboBox() override;
  const char* ClassName() const override { return "TsComboBox"; }
  std::u16string Caption() const override;
  void SetCaption(const std::u16string& text) override;
  void SetStyle(TComboBoxStyle style);
  rtl::TStrings& Items() { return *FItems; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  rtl::TNotifyEvent OnChange;

protected:
  // For derived boxes that bring their own kind of QComboBox; combo becomes the widget this
  // control wraps.
  TsComboBox(rtl::TComponent* owner, QComboBox* combo);
  QComboBox* Combo() const;

private:
  // Works on the widget's items and holds no texts itself. It is made once in the constructor, so
  // a reference from Items() lasts as long as the box.
  std::unique_ptr<rtl::TStrings> FItems;
};

// Each colour item carries its number as item data, and that number, not the text, identifies it.
class TsColorBox : public TsComboBox {
public:
  explicit TsColorBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsColorBox"; }
  // 0xRRGGBB; a colour not listed yet is added.
  uint32_t Selected() const;
  // Also chooses the colour, so OnChange can fire; only the low 24 bits count.
  void SetSelected(uint32_t color);
};

// The QFontComboBox fills the list with the installed font families by itself.
class TsFontComboBox : public TsComboBox {
public:
  explicit TsFontComboBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsFontComboBox"; }
  std::u16string FontName() const { return Caption(); }
  void SetFontName(const std::u16string& name);
};

class TsListBox : public TControl {
public:
  explicit TsListBox(rtl::TComponent* owner);
  ~TsListBox() override;
  const char* ClassName() const override { return "TsListBox"; }
  rtl::TStrings& Items() { return *FItems; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Follows the current row, so SetChecked does not fire it.
  rtl::TNotifyEvent OnChange;

protected:
  QListWidget* List() const;

private:
  std::unique_ptr<rtl::TStrings> FItems;
};

// The check marks live in the list widget's rows; a row inserted through Items() starts unchecked.
class TsCheckListBox : public TsListBox {
public:
  explicit TsCheckListBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsCheckListBox"; }
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
};

class TsTrackBar : public TControl {
public:
  explicit TsTrackBar(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsTrackBar"; }
  int Position() const;
  void SetPosition(int position);
  // A position outside the new range is moved to the nearest end, which fires OnChange.
  void SetRange(int minValue, int maxValue);
  rtl::TNotifyEvent OnChange;
};

}  // namespace ui
