// Starts the engine with the SQL layer's services for the SQL tests.
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "support/engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new adl::test::EngineEnvironment(
    "engine-sql-test", [] { adl::EngineInit(adl::RegisterSQLServices); }, adl::EngineDone));

}  // namespace
