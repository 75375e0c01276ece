// One application object, titled after the program, for the whole test
// program.
#include "support/qt_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new ui::test::QtEnvironment);

}  // namespace
