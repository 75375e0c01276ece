#include "app/options/options_form.h"

#include "app/options/product_title.h"
#include "app/support/language/form_translation.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/file_system.h"
#include "rtl/text/trim.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/lists.h"
#include "ui/dialogs/dialog_components.h"
#include "ui/forms/place.h"
#include "ui/shell/shell_open.h"

namespace app {
namespace {

constexpr int kEBooksFilter = 2;

ui::TsGroupBox* PlaceGroup(ui::TForm& form, ui::TControl* parent, std::u16string_view name, std::u16string caption,
                           int left, int top, int width, int height) {
  auto* group = ui::Place<ui::TsGroupBox>(form, parent, name);
  group->SetBounds(left, top, width, height);
  group->SetCaption(caption);
  return group;
}

}  // namespace

TfOptWQT::TfOptWQT(rtl::TComponent* owner, TrcOptions& options, ui::TAction& actEBK,
                   std::function<void()> mainLanguageChanged)
    : ui::TForm(owner), rcOpt(options), FactEBK(actEBK), FMainLanguageChanged(std::move(mainLanguageChanged)) {
  SetName(u"fOptWQT");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poMainFormCenter);
  SetShowHint(true);
  SetFont(u"Tahoma", 10);
  SetClientSize(705, 559);

  ActionList1 = Create<ui::TActionList>(this);
  ActionList1->SetName(u"ActionList1");
  actOptOK = ui::PlaceAction(*this, *ActionList1, u"actOptOK", u"OK", u"",
                         [this](rtl::TPersistent* sender) { actOptOKExecute(sender); });
  actOptCancel = ui::PlaceAction(*this, *ActionList1, u"actOptCancel", u"Abbrechen", u"Esc",
                             [this](rtl::TPersistent* sender) { actOptCancelExecute(sender); });
  actOptEBook1 = ui::PlaceAction(*this, *ActionList1, u"actOptEBook1", u"...", u"",
                             [this](rtl::TPersistent* sender) { actOptEBook1Execute(sender); });

  sgbSprache = PlaceGroup(*this, nullptr, u"sgbSprache", u"_Sprache", 8, 8, 689, 150);
  scbSprache = ui::Place<ui::TsComboBox>(*this, sgbSprache, u"scbSprache");
  scbSprache->SetStyle(ui::csDropDownList);
  scbSprache->SetBounds(16, 28, 280, 28);
  sgbSonst = PlaceGroup(*this, sgbSprache, u"sgbSonst", u"_Hinweis", 312, 20, 361, 118);
  slblTipp2 = ui::Place<ui::TsLabel>(*this, sgbSonst, u"slblTipp2");
  slblTipp2->SetBounds(12, 24, 337, 84);
  slblTipp2->SetWordWrap(true);
  slblTipp2->SetCaption(
      u"_Änderungen an der Sprache werden sofort durchgeführt und müssen NICHT extra mittels <OK>-Taste "
      u"gespeichert werden! ");

  srgProgStart = ui::Place<ui::TsRadioGroup>(*this, nullptr, u"srgProgStart");
  srgProgStart->SetBounds(8, 166, 689, 110);
  srgProgStart->SetCaption(u"_Programmstart");
  for (const char16_t* item : {u"_Maximiert", u"_Normal", u"_Wie zuletzt verlassen"}) srgProgStart->Items().Add(item);

  sgbMail = PlaceGroup(*this, nullptr, u"sgbMail", u"E-Mail", 8, 284, 689, 64);
  sckbOLM = ui::Place<ui::TsCheckBox>(*this, sgbMail, u"sckbOLM");
  sckbOLM->SetBounds(16, 26, 600, 26);
  sckbOLM->SetCaption(u"_Ich nutze MS-Outlook als Mailclient");

  sgbEBK = PlaceGroup(*this, nullptr, u"sgbEBK", u"_eBook", 8, 356, 689, 148);
  slblOptEBooks = ui::Place<ui::TsLabel>(*this, sgbEBK, u"slblOptEBooks");
  slblOptEBooks->SetBounds(16, 24, 657, 22);
  slblOptEBooks->SetCaption(u"_Sollten Sie das eBook zum Programm gekauft haben, können Sie dieses hier verlinken.");
  slblOptEBooks2 = ui::Place<ui::TsWebLabel>(*this, sgbEBK, u"slblOptEBooks2");
  slblOptEBooks2->SetBounds(16, 48, 657, 22);
  slblOptEBooks2->SetCaption(u"_Mehr über das eBook finden Sie auf unserer Webseite.");
  slblOptEBooks2->OnClick = [this](rtl::TPersistent* sender) { slblOptEBooks2Click(sender); };
  sedtPathEBook1 = ui::Place<ui::TsEdit>(*this, sgbEBK, u"sedtPathEBook1");
  sedtPathEBook1->SetBounds(140, 96, 490, 28);
  sedtPathEBook1->SetMaxLength(250);
  sedtPathEBook1->SetBoundLabelCaption(u"_Pfad zum eBook:");
  sbbtnPathEBook1 = ui::Place<ui::TsBitBtn>(*this, sgbEBK, u"sbbtnPathEBook1");
  sbbtnPathEBook1->SetBounds(638, 96, 36, 28);
  sbbtnPathEBook1->SetAction(actOptEBook1);

  spnOptBottom = ui::Place<ui::TsPanel>(*this, nullptr, u"spnOptBottom");
  spnOptBottom->SetAlign(ui::alBottom);
  spnOptBottom->SetBounds(0, 511, 705, 48);
  spnOptBottom->SetCaption(u"");
  sbtnOptOK = ui::Place<ui::TsButton>(*this, spnOptBottom, u"sbtnOptOK");
  sbtnOptOK->SetBounds(457, 8, 116, 32);
  sbtnOptOK->SetAction(actOptOK);
  sbtnOptCancel = ui::Place<ui::TsButton>(*this, spnOptBottom, u"sbtnOptCancel");
  sbtnOptCancel->SetBounds(581, 8, 116, 32);
  sbtnOptCancel->SetAction(actOptCancel);

  sOpenDialog1 = Create<ui::TsOpenDialog>(this);
  sOpenDialog1->SetName(u"sOpenDialog1");
  sOpenDialog1->Filter = u"Ausführbare Datei |*.exe|eBooks|*.epub;*.mobi;*.pdf";

  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnActivate = [this](rtl::TPersistent* sender) { FormActivate(sender); };
}

void TfOptWQT::FormCreate(rtl::TPersistent*) {
  bOptStart = true;
  if (rcOpt.bLang && rcOpt.slLang != nullptr) {
    const rtl::TStringList& languages = *rcOpt.slLang;
    for (int i = 0; i < languages.Count(); ++i) {
      scbSprache->Items().Add(languages.ValueFromIndex(i));
      if (languages.Names(i) == rcOpt.sLang) scbSprache->SetItemIndex(i);
    }
    if (rtl::FileExists(rcOpt.sLangFile)) support::TranslateForm(this, rcOpt.sLangFile, false);
  } else {
    sgbSprache->SetVisible(false);
  }
  SetDialogTitle();
  // Bound only now: filling the controls is no change by the user (and the
  // first activation clears what the edit's own event set).
  scbSprache->OnChange = [this](rtl::TPersistent* sender) { scbSpracheChange(sender); };
  sedtPathEBook1->OnChange = [this](rtl::TPersistent*) { bOptChanged = true; };
  sckbOLM->OnClick = [this](rtl::TPersistent*) { bOptChanged = true; };
  srgProgStart->OnClick = [this](rtl::TPersistent*) { bOptChanged = true; };
  sedtPathEBook1->SetText(rcOpt.sEBK1);
  srgProgStart->SetItemIndex(rcOpt.iStart);
  sckbOLM->SetChecked(rcOpt.bOLM);
}

void TfOptWQT::FormActivate(rtl::TPersistent*) {
  if (!bOptStart) return;
  bOptChanged = false;
  bOptStart = false;
}

void TfOptWQT::actOptOKExecute(rtl::TPersistent*) {
  if (bOptChanged) {
    bOptChanged = false;
    rcOpt.sEBK1 = sedtPathEBook1->Text();
    rcOpt.iStart = srgProgStart->ItemIndex();
    rcOpt.bOLM = sckbOLM->Checked();
    FactEBK.SetEnabled(!rtl::Trim(rcOpt.sEBK1).empty());
  }
  Close();
}

void TfOptWQT::actOptCancelExecute(rtl::TPersistent*) {
  bOptChanged = false;
  Close();
}

void TfOptWQT::actOptEBook1Execute(rtl::TPersistent*) {
  sOpenDialog1->FileName = sedtPathEBook1->Text();
  sOpenDialog1->FilterIndex = kEBooksFilter;
  if (sOpenDialog1->Execute()) sedtPathEBook1->SetText(sOpenDialog1->FileName);
}

void TfOptWQT::slblOptEBooks2Click(rtl::TPersistent*) {
  const bool english = rcOpt.bLang && rcOpt.sLang != u"DE";
  if (!ui::ShellOpen(std::u16string(english ? kEBookPageEN : kEBookPageDE)))
    support::MsgError(support::GetLangMessage(u"MsgErrorGeneral", rcOpt.sLangFile, false), 0);
}

void TfOptWQT::scbSpracheChange(rtl::TPersistent*) {
  const int index = scbSprache->ItemIndex();
  if (rcOpt.slLang == nullptr || index < 0 || index >= rcOpt.slLang->Count()) return;
  const std::u16string code = rcOpt.slLang->Names(index);
  rcOpt.sLang = code;
  if (code.empty()) return;
  rcOpt.sLangFile = rcOpt.sPathLang + u"TalvoWQ_" + (rcOpt.bLang ? code : u"EN") + u".lng";
  if (!rcOpt.bLang || !rtl::FileExists(rcOpt.sLangFile)) return;
  support::TranslateForm(this, rcOpt.sLangFile, false);
  SetDialogTitle();
  if (FMainLanguageChanged) FMainLanguageChanged();
}

// The product title and "Settings" in the dialog's language.
void TfOptWQT::SetDialogTitle() {
  std::u16string settings = support::GetLangMessage(u"MsgOptCaption", rcOpt.sLangFile, false);
  if (settings.empty()) settings = rcOpt.sLang == u"DE" ? u"Einstellungen" : u"Settings";
  SetCaption(ProductTitleFor(rcOpt.sLang) + u" - " + settings);
}

}  // namespace app
