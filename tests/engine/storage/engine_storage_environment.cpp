// Starts the engine for the storage tests as EngineInit will, up to the storage.
#include "engine/storage/system/storage_init.h"
#include "support/table_engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(
    adl::test::TableEngineEnvironment("engine-storage-test", adl::InitStorageEngine, adl::DoneStorageEngine));

}  // namespace
