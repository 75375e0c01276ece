// Starts the engine for the table engine's tests as EngineInit will, up to the table engine.
#include "support/table_engine_environment.h"

namespace {

const auto* const Environment =
    ::testing::AddGlobalTestEnvironment(adl::test::TableEngineEnvironment("engine-table-test"));

}  // namespace
