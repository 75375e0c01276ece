// Starts the engine for the table engine's tests as EngineInit will: the
// core, the encryption services, then the table engine; stops in reverse.
#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/table/system/table_init.h"
#include "support/engine_environment.h"

namespace {

const auto* const Environment = ::testing::AddGlobalTestEnvironment(new adl::test::EngineEnvironment(
    "engine-table-test",
    [] {
      adl::InitEngineCore();
      adl::RegisterEngineCryptoServices();
      adl::InitTableEngine();
    },
    [] {
      adl::DoneTableEngine();
      adl::DoneEngineCore();
    }));

}  // namespace
