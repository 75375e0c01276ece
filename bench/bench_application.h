// The one desktop application object of the benchmark program, on Qt's
// offscreen platform, made by the first benchmark that needs it.
#pragma once

#include <cstdlib>
#include <memory>

#include "ui/application/application.h"

namespace adl::bench {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "talvo_bench";
  static char* argv[] = {name, nullptr};
  static const std::unique_ptr<ui::TApplication> application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<ui::TApplication>(argc, argv);
  }();
}

}  // namespace adl::bench
