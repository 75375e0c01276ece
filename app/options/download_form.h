// TfDownload: the modal update checker. "Check" fetches the update
// information file (an ini file with one section per program) over verified
// HTTPS into a temporary file; its timer then evaluates it a moment later:
// the program's release against the installed file version (major, minor,
// third part), the release date and the release notes in the user's
// language, and the file is removed whatever the evaluation found. When the
// release is newer, "Download" fetches the chosen archive (Zip or 7z) over
// HTTPS into the program's "Update/" folder, and keeps it only when its
// SHA-256 matches the one the information file gives for it.
//
// The checker only stores the archive: it never unpacks, opens or starts it;
// the user backs up the program folder and starts the update by hand.
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

#include "ui/forms/form.h"

namespace rtl {
struct FormatSettings;
}

namespace ui {
class TAction;
class TActionList;
class THttpClient;
class TsBitBtn;
class TsLabel;
class TsMemo;
class TsRadioGroup;
class TTimer;
}  // namespace ui

namespace app {

// The information file's address unless the program ini names another
// (section UPDATE, key URL).
inline constexpr std::u16string_view kUpdateInfoAddress = u"https://updates.example.com/upd/updates.ini";
// The address the checker's German error texts refer the user to.
inline constexpr std::u16string_view kSupportMailAddress = u"support@example.com";

class TfDownload : public ui::TForm {
public:
  explicit TfDownload(rtl::TComponent* owner);
  ~TfDownload() override;
  const char* ClassName() const override { return "TfDownload"; }

  // Shows the checker for the program `programName` (its section in the
  // information file) with the texts of `langFile` (may be empty), storing
  // downloads below `programFolder` (ending in "/").
  static void DL_CheckForUpdates(const std::u16string& programName, const std::u16string& langFile,
                                 const std::u16string& programFolder);

  // ---- Fields, set by the opener before the dialog is shown
  std::u16string sProggi;
  std::u16string sLangFile;
  std::u16string sPath;  // the program folder, with its final "/"
  std::u16string sInfoURL{kUpdateInfoAddress};
  // The version the release is compared with: the program's file version.
  std::u16string sFileVersion;
  // Dates are read and shown in this format: the user's.
  const rtl::FormatSettings* DateFormat;
  // ---- Fields of the dialog's own
  bool bLang = false;
  bool bStartDL = true;
  // The archive addresses and the SHA-256 digests (hex) read for them.
  std::u16string sDL;
  std::u16string sDLZip;
  std::u16string sDLHash;
  std::u16string sDLZipHash;

  // ---- Components
  ui::TActionList* ActionList1;
  ui::TAction* actDLCheck;
  ui::TAction* actDLDownload;
  ui::TAction* actDLClose;
  ui::TsLabel* slblDLNote1;
  ui::TsBitBtn* sbbtnDLCheck;
  ui::TsLabel* slblDLNote2;
  ui::TsMemo* smemDL;
  ui::TsRadioGroup* srgDL1;
  ui::TsBitBtn* sbbtnDLDownload;
  ui::TsLabel* slblDL2;
  ui::TsBitBtn* sbbtnDLClose;
  ui::THttpClient* IdHTTP1;  // the information file, no cookies
  ui::THttpClient* IdHTTP2;  // the archives
  ui::TTimer* TimerHTTP1;

  void FormActivate(rtl::TPersistent* sender);
  void actDLCheckExecute(rtl::TPersistent* sender);
  void TimerHTTP1Timer(rtl::TPersistent* sender);
  void actDLDownloadExecute(rtl::TPersistent* sender);
  void actDLCloseExecute(rtl::TPersistent* sender);

  // The safe file name for an archive address: the address's last path
  // part, percent-decoded; empty when that is empty, "." or "..", or holds
  // a path separator.
  static std::u16string ArchiveFileName(const std::u16string& address);

private:
  void Evaluate();
  void RemoveInfoFile();
  std::u16string Msg(const char16_t* id) const;
  // One box for a refused or failed download, naming the reason.
  void DownloadFailed(const std::u16string& reason);

  std::u16string FInfoFile;  // the fetched information file; empty when none
};

}  // namespace app
