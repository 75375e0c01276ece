// The program: everything happens in RunTalvoWQ, on the folder of the
// executable.
#include <filesystem>
#include <system_error>

#include "app/start/run_talvo.h"
#include "rtl/text/code_page.h"

int main(int, char** argv) {
  std::error_code error;
  std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) program = std::filesystem::absolute(argv[0]);
  return app::RunTalvoWQ(rtl::Utf8ToWide(program.parent_path().string()));
}
