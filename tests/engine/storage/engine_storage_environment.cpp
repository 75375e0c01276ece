// Starts the engine for the storage tests as EngineInit will, up to the table engine.
#include "support/table_engine_environment.h"

namespace {

const auto* const Environment =
    ::testing::AddGlobalTestEnvironment(adl::test::TableEngineEnvironment("engine-storage-test"));

}  // namespace
