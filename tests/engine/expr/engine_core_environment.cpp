// The engine core runs for the whole test program, as EngineInit starts it.
#include "engine/core/system/core_init.h"
#include "support/engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new adl::test::EngineEnvironment(
    "engine-expr-test", [] { adl::InitEngineCore(); }, [] { adl::DoneEngineCore(); }));

}  // namespace
