#include "app/about/about_wqt_form.h"

#include "app/options/product_title.h"
#include "app/support/common/system_info.h"
#include "app/support/language/form_translation.h"
#include "app/support/language/language_file.h"
#include "rtl/file/file_system.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_view.h"
#include "ui/controls/labels.h"
#include "ui/controls/list_view.h"

namespace app {

TfAboutWQT* fAboutWQT = nullptr;

namespace {

struct TCredit {
  const char16_t* Name;
  const char16_t* Address;
  bool Free;
};

constexpr TCredit kCredits[] = {
    {u"GCC 12", u"https://gcc.gnu.org/", true},
    {u"CMake 3.25", u"https://cmake.org/", true},
    {u"Qt 6", u"https://www.qt.io/", true},
    {u"ICU", u"https://icu.unicode.org/", true},
    {u"zlib", u"https://zlib.net/", true},
    {u"bzip2", u"https://sourceware.org/bzip2/", true},
    {u"GoogleTest", u"https://github.com/google/googletest", true},
    {u"Talvo icon drawings", u"https://www.example.com/", false},
};

// Heading, then who wrote the texts in that language.
struct TTranslator {
  const char16_t* Language;
  const char16_t* Credit;
};

constexpr TTranslator kTranslators[] = {
    {u"Deutsch (Original)", u"Programmtexte und Handbuch: Talvo"},
    {u"English", u"Program texts and manual: Talvo"},
    {u"Fran\u00e7ais", u"Textes du programme et manuel : Talvo"},
    {u"All other languages", u"A machine translation service, supported by the Talvo team"},
};

}  // namespace

TfAboutWQT::TfAboutWQT(rtl::TComponent* owner, const TrcOptions& options, bool skinned)
    : TfAbout(owner, options.sPath), FOptions(options), FSkinned(skinned) {
  SetName(u"fAboutWQT");
  slvCompo->SetColumnWidth(0, 230);
  slvCompo->SetColumnWidth(1, 150);
  slvCompo->SetColumnWidth(2, 70);
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  fAboutWQT = this;
}

TfAboutWQT::~TfAboutWQT() {
  if (fAboutWQT == this) fAboutWQT = nullptr;
}

void TfAboutWQT::FormCreate(rtl::TPersistent* sender) {
  TfAbout::FormCreate(sender);
  const std::u16string& langFile = FOptions.sLangFile;
  const auto text = [&](const char16_t* id) { return support::GetLangMessage(id, langFile, false); };
  const std::u16string title = ProductTitleFor(FOptions.sLang);
  if (FSkinned) {
    SetAddedTitle(title);
  } else {
    SetCaption(title);
  }
  slblVersionLizenz->SetCaption(u"Version " + support::cf_GetFileVersion() + u"\r\n" + text(u"MsgAboutLiz") +
                                u"\r\n\u00a9 Talvo");
  slblProgname->SetCaption(text(u"MsgAboutCaption1") + u"\r\n" + text(u"MsgAboutCaption2") + u"\r\n" +
                           text(u"MsgAboutCaption3") + u"\r\n" + text(u"MsgAboutCaption4"));
  const std::u16string icon = FOptions.sPath + std::u16string(kAboutIconFile);
  if (!rtl::FileExists(icon) || !ievAbout->LoadFromFile(icon)) ievAbout->SetVisible(false);
  const std::u16string logo = sDBPath + std::u16string(kAboutLogoFile);
  if (!rtl::FileExists(logo) || !ievAbout2->LoadFromFile(FOptions.sPath + std::u16string(kAboutLogoFile)))
    ievAbout2->SetVisible(false);
  if (!FOptions.sLang.empty() && rtl::FileExists(langFile)) support::TranslateForm(this, langFile, false);
  sLangFile = langFile;
  sHistory = FOptions.sPathDoc + u"history_talvo_wq_" + FOptions.sLang + u".pdf";
  if (!rtl::FileExists(sHistory)) sHistory = FOptions.sPathDoc + u"history_talvo_wq_en.pdf";
  sgbThanks->SetCaption(text(u"MsgAboutThanks"));
  slvCompo->SetColumnCaption(0, text(u"MsgAboutCompo1"));
  slvCompo->SetColumnCaption(1, text(u"MsgAboutCompo2"));
  FillCredits();
  if (FOptions.bLang) {
    FillTranslators();
    swlblTrans->SetCaption(text(u"MsgAboutTransLink"));
  } else {
    swlblTrans->SetVisible(false);
  }
  slblHint2->SetVisible(false);
}

void TfAboutWQT::FillCredits() {
  slvCompo->Clear();
  for (const TCredit& credit : kCredits)
    slvCompo->AddItem(credit.Name, {credit.Address, credit.Free ? u"   X" : u""});
}

void TfAboutWQT::FillTranslators() {
  rtl::TStrings& lines = smemTranslations->Lines();
  lines.Clear();
  for (const TTranslator& t : kTranslators) {
    lines.Add(t.Language);
    lines.Add(u"   " + std::u16string(t.Credit));
    lines.Add(u"");
    if (&t == &kTranslators[0]) {
      lines.Add(support::GetLangMessage(u"MsgAboutTrans1", FOptions.sLangFile, false));
      lines.Add(u"");
    }
  }
}

}  // namespace app
