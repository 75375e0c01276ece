// The program: everything happens in RunTalvoWQ, on the folder of the
// executable, once there is a desktop to run on.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/start/desktop_session.h"
#include "app/start/run_talvo.h"
#include "rtl/text/code_page.h"

int main(int, char** argv) {
  const std::string missing = app::MissingDesktopSession();
  if (!missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  std::error_code error;
  std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) program = std::filesystem::absolute(argv[0]);
  return app::RunTalvoWQ(rtl::Utf8ToWide(program.parent_path().string()));
}
