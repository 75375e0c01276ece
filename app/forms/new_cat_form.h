// TfNewCat: asks, after a category that entries still refer to was
// deleted, which category those entries get instead: none (they become not
// categorised) or one picked from the category tree. It only returns the
// choice in sCatKey; the caller moves the entries. The record frame's tool
// band, refresh box, note and Cancel are hidden: the dialog closes by OK or
// the window's close button, and closing without OK leaves sCatKey empty.
#pragma once

#include <string>

#include "app/forms/modal_form.h"
#include "app/lists/replacement_category.h"

namespace ui {
class TNextGrid6;
class TsGroupBox;
class TsRadioGroup;
}  // namespace ui

namespace app {

class TfNewCat : public TModalFormVorlageWQT {
public:
  TfNewCat(rtl::TComponent* owner, const TrcOptions& options);
  ~TfNewCat() override;
  const char* ClassName() const override { return "TfNewCat"; }

  // The replacing category's key; empty for none.
  std::u16string sCatKey;
  // The category being deleted: the tree does not offer it.
  std::u16string sDeletedKey;

  ui::TsGroupBox* sgbNewCat;
  ui::TsRadioGroup* srgNewCat;
  ui::TNextGrid6* nxgCat2;

  void FormCreate(rtl::TPersistent* sender) override;
  void FormActivate(rtl::TPersistent* sender) override;
  void actMFOKExecute(rtl::TPersistent* sender) override;
  void srgNewCatClick(rtl::TPersistent* sender);

private:
  void _ReadCat();
};

// The dialog while it is open; nullptr otherwise.
extern TfNewCat* fNewCat;

// Shows the dialog modally and returns the category chosen for the entries
// of `deletedKey`; empty for none.
std::u16string AskReplacementCategory(const TrcOptions& options, const std::u16string& deletedKey);

// The dialog as the category delete's chooser.
class TNewCatChooser : public TReplacementCategoryChooser {
public:
  // The options must outlive the chooser.
  explicit TNewCatChooser(const TrcOptions& options) : FOptions(options) {}
  std::u16string ChooseReplacement(const std::u16string& deletedKey) override {
    return AskReplacementCategory(FOptions, deletedKey);
  }

private:
  const TrcOptions& FOptions;
};

}  // namespace app
