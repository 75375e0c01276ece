#include "app/start/run_talvo.h"

#include <memory>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/main/main_window.h"
#include "app/options/options_row.h"
#include "app/support/common/system_info.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/dataset/system/format_settings.h"
#include "engine/sql/processor/sql_services.h"
#include "rtl/base/scope_guard.h"
#include "ui/application/application.h"

namespace app {
namespace {

// What the start made, freed in the reverse order: the main window before
// the modules it uses, the modules before the application object.
struct TProgramObjects {
  std::unique_ptr<ui::TApplication> OwnApplication;
  TdmImg24Icons* Icons = nullptr;
  Tdm_WQT* Data = nullptr;
  TfMainWQT* MainWindow = nullptr;

  ~TProgramObjects() {
    ui::TApplication* application = ui::Application();
    if (MainWindow != nullptr && application != nullptr && application->IsFormAlive(MainWindow)) delete MainWindow;
    delete Data;
    delete Icons;
    UnregisterMainWindowCursors();
    OwnApplication.reset();
  }
};

int ProgramArgc = 1;
char ProgramName[] = "TalvoWQ";
char* ProgramArgv[] = {ProgramName, nullptr};

}  // namespace

int RunTalvoWQ(const std::u16string& programFolder) {
  // The program writes and reads dates in the format of the user's
  // language; the engine takes the same settings before its first session,
  // and they stay for the run whatever language the options choose later.
  adl::SetEngineFormatSettings(FormatSettingsFor(LanguageCodeFor(support::cf_GetUserLanguage())));
  adl::EngineInit(adl::RegisterSQLServices);
  return rtl::Finally(
      [&] {
        TProgramObjects objects;
        if (ui::Application() == nullptr)
          objects.OwnApplication = std::make_unique<ui::TApplication>(ProgramArgc, ProgramArgv);
        ui::TApplication& application = *ui::Application();
        RegisterMainWindowCursors();
        try {
          objects.Icons = rtl::TComponent::Create<TdmImg24Icons>(&application);
          objects.Data = rtl::TComponent::Create<Tdm_WQT>(&application);
          objects.MainWindow = application.CreateForm<TfMainWQT>(programFolder);
        } catch (...) {
          application.ShowException(std::current_exception());
          return 1;
        }
        return application.Run();
      },
      [] { adl::EngineDone(); });
}

}  // namespace app
