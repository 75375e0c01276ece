// Text entry: TsEdit and TSearchBox (one line), TsMemo (lines), TsSpinEdit
// and TsDecimalSpinEdit (numbers), TsDirectoryEdit (a folder with its
// picker) and TsDateEdit (a date typed into the mask "dd.mm.yyyy"; the
// empty mask is day 0). OnChange follows every change of the text, also one
// the program makes.
#pragma once

#include <memory>

#include "rtl/collections/string_list.h"
#include "rtl/text/format_settings.h"
#include "rtl/time/date_time.h"
#include "ui/controls/control.h"

class QLineEdit;
class QPlainTextEdit;

namespace ui {

class TsEdit : public TControl {
public:
  explicit TsEdit(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsEdit"; }
  std::u16string Caption() const override;
  void SetCaption(const std::u16string& text) override;
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetMaxLength(int length);
  void SelectAll();
  std::u16string SelText() const;
  void CopyToClipboard();
  void PasteFromClipboard();
  rtl::TNotifyEvent OnChange;

protected:
  TsEdit(rtl::TComponent* owner, QWidget* widget, QLineEdit* edit);
  QLineEdit* Edit() const { return FEdit; }

private:
  QLineEdit* FEdit;
};

class TSearchBox : public TsEdit {
public:
  explicit TSearchBox(rtl::TComponent* owner);
  const char* ClassName() const override { return "TSearchBox"; }
  // Return in the box, or the box emptied by the user.
  rtl::TNotifyEvent OnInvokeSearch;
};

class TsDirectoryEdit : public TsEdit {
public:
  explicit TsDirectoryEdit(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsDirectoryEdit"; }
  const std::u16string& DialogText() const { return FDialogText; }
  void SetDialogText(std::u16string text) { FDialogText = std::move(text); }
  // Asks for a folder through the dialog service; true when one was chosen.
  bool Browse();

private:
  struct TParts;
  TsDirectoryEdit(rtl::TComponent* owner, const TParts& parts);
  std::u16string FDialogText;
};

class TsDateEdit : public TsEdit {
public:
  explicit TsDateEdit(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsDateEdit"; }
  // The order of day, month and year and their separator follow the
  // settings' short date format (German until set); the mask is emptied.
  void SetDateFormat(const rtl::FormatSettings& settings);
  // 0 while the mask is empty; raises EConvertError for a partial or
  // impossible date.
  rtl::TDateTime Date() const;
  void SetDate(rtl::TDateTime date);

private:
  std::u16string FOrder = u"dMy";  // the fields as the text shows them
  char16_t FSeparator = u'.';
};

class TsMemo : public TControl {
public:
  explicit TsMemo(rtl::TComponent* owner);
  ~TsMemo() override;
  const char* ClassName() const override { return "TsMemo"; }
  std::u16string Caption() const override;
  void SetCaption(const std::u16string& text) override;
  rtl::TStrings& Lines() { return *FLines; }
  void SetReadOnly(bool readOnly);
  void SetWordWrap(bool wrap);
  std::u16string SelText() const;
  void CopyToClipboard();
  void PasteFromClipboard();
  rtl::TNotifyEvent OnChange;

private:
  QPlainTextEdit* Memo() const;
  std::unique_ptr<rtl::TStrings> FLines;
};

class TsSpinEdit : public TControl {
public:
  explicit TsSpinEdit(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsSpinEdit"; }
  std::u16string Caption() const override;
  void SetCaption(const std::u16string& text) override;
  int Value() const;
  void SetValue(int value);
  void SetRange(int minValue, int maxValue);
  rtl::TNotifyEvent OnChange;
};

class TsDecimalSpinEdit : public TControl {
public:
  explicit TsDecimalSpinEdit(rtl::TComponent* owner);
  const char* ClassName() const override { return "TsDecimalSpinEdit"; }
  std::u16string Caption() const override;
  void SetCaption(const std::u16string& text) override;
  double Value() const;
  void SetValue(double value);
  void SetDecimals(int decimals);
  void SetRange(double minValue, double maxValue);
  rtl::TNotifyEvent OnChange;
};

}  // namespace ui
