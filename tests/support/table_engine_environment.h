// The engine started as EngineInit will, up to the table engine: the core,
// the encryption services, then the table engine; stopped in reverse. The
// test programs of the table engine and of the storage above it share it.
#pragma once

#include <string>
#include <utility>

#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/table/system/table_init.h"
#include "support/engine_environment.h"

namespace adl::test {

inline EngineEnvironment* TableEngineEnvironment(std::string folderPrefix) {
  return new EngineEnvironment(
      std::move(folderPrefix),
      [] {
        InitEngineCore();
        RegisterEngineCryptoServices();
        InitTableEngine();
      },
      [] {
        DoneTableEngine();
        DoneEngineCore();
      });
}

}  // namespace adl::test
