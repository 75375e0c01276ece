// Starts the engine core once for the whole test program, as EngineInit
// would, so that the memory manager exists for every test.
#include "engine/core/system/core_init.h"
#include "support/engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new adl::test::EngineEnvironment(
    "engine-core-test", [] { adl::InitEngineCore(); }, [] { adl::DoneEngineCore(); }));

}  // namespace
