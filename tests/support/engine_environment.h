// Starts the engine's layers once for a whole test program, as EngineInit
// would, and stops them in reverse at its end. The engine's temporary files
// go to a folder of the process's own, so that tests can see exactly which
// files the engine left behind.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace adl::test {

class EngineEnvironment : public ::testing::Environment {
public:
  EngineEnvironment(std::string folderPrefix, std::function<void()> start, std::function<void()> stop)
      : FFolderPrefix(std::move(folderPrefix)), FStart(std::move(start)), FStop(std::move(stop)) {}

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / (FFolderPrefix + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FTempDir = pattern;
    setenv("TMPDIR", FTempDir.c_str(), 1);
    FStart();
  }
  void TearDown() override {
    FStop();
    std::error_code ignored;
    std::filesystem::remove_all(FTempDir, ignored);
  }

private:
  std::string FFolderPrefix;
  std::function<void()> FStart;
  std::function<void()> FStop;
  std::string FTempDir;
};

}  // namespace adl::test
