// TfAboutWQT: this program's about box. It fills the general box with the
// product title, version and licence lines, the description, the icon and
// logo when their files are in the program folder (a missing one hides its
// view), the history document in the user's language (the English one when
// there is none), the credits list and, with a language list, the
// translators' panel. The main window's about command makes it, shows it
// modally and frees it.
#pragma once

#include "app/about/about_form.h"
#include "app/options/options_record.h"

namespace app {

inline constexpr std::u16string_view kAboutIconFile = u"TalvoWQ.ico";
inline constexpr std::u16string_view kAboutLogoFile = u"Talvo_3_1.png";

class TfAboutWQT : public TfAbout {
public:
  // `skinned`: the main window's skin manager is active, so the title goes
  // into the skinned title.
  TfAboutWQT(rtl::TComponent* owner, const TrcOptions& options, bool skinned);
  ~TfAboutWQT() override;
  const char* ClassName() const override { return "TfAboutWQT"; }

  void FormCreate(rtl::TPersistent* sender);

private:
  void FillCredits();
  void FillTranslators();

  const TrcOptions& FOptions;
  bool FSkinned;
};

// The box while it is open; nullptr otherwise.
extern TfAboutWQT* fAboutWQT;

}  // namespace app
