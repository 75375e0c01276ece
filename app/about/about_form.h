// TfAbout: the general about box. Its left side carries the version and
// licence lines, the maker's address, the link to the translators' panel,
// the program icon, the button that opens the program history and the
// logo; its right side the program's name and description and a list of
// the tools and components used, each with its web address. A derived box
// fills in the content (TfAboutWQT).
//
// OK and Esc run one action: while the translators' panel shows, they hide
// it; otherwise they close the box. Addresses and the history document open
// through the shell, which accepts only the targets it allows.
// User-interface thread only.
#pragma once

#include <string>

#include "ui/forms/form.h"

namespace ui {
class TAction;
class TActionList;
class TImageView;
class TsBitBtn;
class TsButton;
class TsGroupBox;
class TsLabel;
class TsListView;
class TsMemo;
class TsPanel;
class TsWebLabel;
}  // namespace ui

namespace app {

class TfAbout : public ui::TForm {
public:
  // `programFolder`: the folder of the program file.
  TfAbout(rtl::TComponent* owner, std::u16string programFolder);
  const char* ClassName() const override { return "TfAbout"; }

  // The program folder with one "/" at its end.
  std::u16string sDBPath;
  // The program-history document opened by sbbtnHistory.
  std::u16string sHistory;
  // The language file of the box's texts that the program sets itself.
  std::u16string sLangFile;

  // ---- Components (owned by the box)
  ui::TsPanel* spnLeft;
  ui::TsLabel* slblVersionLizenz;
  ui::TsLabel* slblURL;
  ui::TsWebLabel* swlblTrans;
  ui::TImageView* ievAbout;
  ui::TsBitBtn* sbbtnHistory;
  ui::TImageView* ievAbout2;
  ui::TsPanel* spnRight;
  ui::TsLabel* slblHint;
  ui::TsLabel* slblHint2;
  ui::TsButton* sbtnOK;
  ui::TsGroupBox* sgbName;
  ui::TsLabel* slblProgname;
  ui::TsGroupBox* sgbThanks;
  ui::TsListView* slvCompo;
  ui::TsPanel* spnTrans;
  ui::TsLabel* slblESC;
  ui::TsMemo* smemTranslations;
  ui::TActionList* ActionList1;
  ui::TAction* actAboutClose;

  void FormCreate(rtl::TPersistent* sender);
  void FormShow(rtl::TPersistent* sender);
  void actAboutCloseExecute(rtl::TPersistent* sender);
  // Opens the selected row's address (its first sub-item) when it has one.
  void slvCompoDblClick(rtl::TPersistent* sender);
  void slblURLClick(rtl::TPersistent* sender);
  void sbbtnHistoryClick(rtl::TPersistent* sender);
  void swlblTransClick(rtl::TPersistent* sender);
  void slblESCClick(rtl::TPersistent* sender);

private:
  std::u16string FProgramFolder;
};

}  // namespace app
