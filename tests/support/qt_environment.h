// The application object for a GUI test program: made once before the first
// test on Qt's offscreen platform, freed after the last.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "ui/application/application.h"

namespace ui::test {

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FApplication = std::make_unique<ui::TApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApplication.reset(); }

private:
  int FArgc = 1;
  char FName[16] = "TalvoWQ";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<ui::TApplication> FApplication;
};

}  // namespace ui::test
