// One application object for the whole test program, as a test's own: the
// program's start must use it rather than make another.
#include "support/qt_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new ui::test::QtEnvironment);

}  // namespace
