// One application object for the whole GUI test program.
#include "support/qt_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new ui::test::QtEnvironment);

}  // namespace
