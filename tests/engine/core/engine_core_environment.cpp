// The engine core runs for the whole test program.
#include "support/engine_core_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new adl::test::EngineCoreEnvironment);

}  // namespace
