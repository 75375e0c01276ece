// Starts the engine core once for a whole test program, as EngineInit
// would, so that the memory manager exists for every test. The engine's
// temporary files go to a folder of this process's own, so that tests can
// see exactly which files the engine left behind. A test program registers
// it once: ::testing::AddGlobalTestEnvironment(new EngineCoreEnvironment).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/system/core_init.h"

namespace adl::test {

class EngineCoreEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-core-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FTempDir = pattern;
    setenv("TMPDIR", FTempDir.c_str(), 1);
    adl::InitEngineCore();
  }
  void TearDown() override {
    adl::DoneEngineCore();
    std::error_code ignored;
    std::filesystem::remove_all(FTempDir, ignored);
  }

private:
  std::string FTempDir;
};

}  // namespace adl::test
