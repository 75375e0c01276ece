// Starts the engine for the dataset tests through its one start and stop.
#include "engine/dataset/system/engine_init.h"
#include "support/engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(
    new adl::test::EngineEnvironment("engine-dataset-test", [] { adl::EngineInit(); }, adl::EngineDone));

}  // namespace
