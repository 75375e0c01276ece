// TfUpdateWQT: the "DB-Update" dialog that brings the knowledge base's
// schema to the program's release at start. It runs the releases of slRel
// (decimal numbers, in the order given) through the schema upgrade, each
// logged in DBUpdate, shows the table each works on, and closes by itself
// about two seconds after the last.
//
// CheckDBVersion is the start's entry: it shows the dialog only when there
// is a release to run. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "app/options/update_dialog.h"
#include "rtl/collections/string_list.h"

namespace app {

class TSchemaUpgrade;

class TfUpdateWQT : public TfUpdate {
public:
  // The texts come from `langFile` (when it exists), the caption in the
  // language `lang`; the releases run through `upgrade`, which outlives the
  // dialog.
  TfUpdateWQT(rtl::TComponent* owner, TSchemaUpgrade& upgrade, std::u16string langFile, std::u16string lang);
  ~TfUpdateWQT() override;
  const char* ClassName() const override { return "TfUpdateWQT"; }

  // The releases to run; owned by the dialog until it closes.
  std::unique_ptr<rtl::TStringList> slRel;

  void FormCreate(rtl::TPersistent* sender);
  void FormClose(rtl::TPersistent* sender, ui::TCloseAction& action);
  void DoUpdate() override;

private:
  // One release with its labels and gauges; unknown numbers do nothing.
  void _DoRelease(int release);

  TSchemaUpgrade& FUpgrade;
  std::u16string FLangFile;
  std::u16string FLang;
};

// The dialog while one exists (the start shows at most one at a time).
extern TfUpdateWQT* fUpdateWQT;

// Creates DBUpdate when missing and runs the releases the knowledge base
// lacks in the upgrade dialog, shown modally; nothing is shown when the
// schema is current. Failures are shown in error boxes.
void CheckDBVersion(TSchemaUpgrade& upgrade, const std::u16string& langFile, const std::u16string& lang);

}  // namespace app
