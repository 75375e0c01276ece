// Where the program runs: without a display it says that it needs a
// desktop session instead of aborting, and ./run.sh's program folder lies
// outside the build folder wherever it is chosen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/start/desktop_session.h"
#include "support/environment_scope.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using adl::test::TEnvironmentScope;

TEST(DesktopSession, OnlyADisplayToConnectToLetsTheProgramStart) {
  // An empty DISPLAY counts as no display, while a Wayland name or a chosen Qt platform is enough
  // without DISPLAY.
  const struct {
    const char* Platform;
    const char* Wayland;
    const char* Display;
    bool Missing;
  } kCases[] = {
      {nullptr, nullptr, nullptr, true},
      {nullptr, nullptr, "", true},
      {nullptr, nullptr, ":4711", true},     // no such local server
      {nullptr, nullptr, "host:0", false},   // remote: Qt tries it
      {nullptr, "wayland-0", nullptr, false},
      {"offscreen", nullptr, nullptr, false},
  };
  for (const auto& c : kCases) {
    // All three variables are set in each round, so the desktop the tests run on cannot decide a
    // row.
    TEnvironmentScope platform("QT_QPA_PLATFORM", c.Platform);
    TEnvironmentScope wayland("WAYLAND_DISPLAY", c.Wayland);
    TEnvironmentScope display("DISPLAY", c.Display);
    const std::string missing = MissingDesktopSession();
    EXPECT_EQ(!missing.empty(), c.Missing) << (c.Display != nullptr ? c.Display : "(no DISPLAY)");
    if (c.Missing) {
      EXPECT_NE(missing.find("desktop session"), std::string::npos) << missing;
    }
  }
}

struct TScriptRun {
  int ExitCode;
  std::string Output;
};

TScriptRun RunProgramFolderScript(const std::string& argument) {
  // The single quotes keep spaces in the argument together and pass an empty one as an empty
  // argument instead of none. The argument must not contain a single quote itself. Error output is
  // discarded, so Output holds standard output only.
  const std::string command = "'" ADL_DATA_DIR "/../scripts/program_folder.sh' '" + argument + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> buffer{};
  while (pipe != nullptr && std::fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) output += buffer.data();
  // pclose waits for the script and returns its wait status, not the exit code: exit 2 arrives as
  // 512 and is unpacked below. The -1 of a failed popen does not count as a normal exit, so
  // ExitCode becomes -1.
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ProgramFolder, RunShLaysItOutInTheUsersDataFolderNeverUnderBuild) {
  const TempDir home;
  // canonical needs an existing path, so the build part is appended afterwards and may be absent.
  const std::string build = std::filesystem::canonical(ADL_DATA_DIR "/..").string() + "/build/";
  TEnvironmentScope homeScope("HOME", home.Path().c_str());
  TEnvironmentScope chosen("TALVOWQ_FOLDER", nullptr);
  {
    // Ends with this block, so the fallback under HOME is tested before XDG_DATA_HOME gets a
    // value.
    TEnvironmentScope xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(RunProgramFolderScript("").Output, home.Path() + "/.local/share/TalvoWQ");
  }
  TEnvironmentScope xdg("XDG_DATA_HOME", (home.Path() + "/data").c_str());
  const TScriptRun byDefault = RunProgramFolderScript("");
  EXPECT_EQ(byDefault.ExitCode, 0);
  EXPECT_EQ(byDefault.Output, home.Path() + "/data/TalvoWQ");
  EXPECT_TRUE(std::filesystem::is_directory(byDefault.Output));
  EXPECT_EQ(RunProgramFolderScript(home.Path() + "/stick").Output, home.Path() + "/stick");
  {
    TEnvironmentScope byVariable("TALVOWQ_FOLDER", (home.Path() + "/usb").c_str());
    EXPECT_EQ(RunProgramFolderScript("").Output, home.Path() + "/usb");
  }
  // The build folder is refused however it is spelt, and nothing is made.
  for (const std::string& inBuild : {build + "release/TalvoWQ", build + "../build/none/x/../Nowhere"}) {
    // With its dots resolved the second path is build/none/Nowhere. A refusal is exit code 2 with
    // no path printed.
    const TScriptRun refused = RunProgramFolderScript(inBuild);
    EXPECT_EQ(refused.ExitCode, 2) << inBuild;
    EXPECT_EQ(refused.Output, "") << inBuild;
  }
  EXPECT_FALSE(std::filesystem::exists(build + "none"));
}

}  // namespace
}  // namespace app
