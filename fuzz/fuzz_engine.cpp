#include <cstdio>
#include <cstdlib>

#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/table/system/table_init.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

void StartFuzzEngine() {
  // Lives until the process ends, as the fuzzer never stops the engine.
  static const bool started = [] {
    adl::InitEngineCore();
    adl::RegisterEngineCryptoServices();
    return true;
  }();
  (void)started;
}

void StartFuzzTableEngine() {
  StartFuzzEngine();
  static const bool started = [] {
    adl::InitTableEngine();
    return true;
  }();
  (void)started;
}

void StartFuzzSQLEngine() {
  StartFuzzEngine();
  static const bool started = [] {
    adl::EngineInit(adl::RegisterSQLServices);
    return true;
  }();
  (void)started;
}

void FuzzCheck(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
