// The engine started as EngineInit will, up to the table engine: the core,
// the encryption services, then the table engine, then what a layer above
// adds (startAbove); stopped in reverse. The test programs of the table
// engine and of the storage above it share it.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/table/system/table_init.h"
#include "support/engine_environment.h"

namespace adl::test {

inline EngineEnvironment* TableEngineEnvironment(std::string folderPrefix, std::function<void()> startAbove = {},
                                                 std::function<void()> stopAbove = {}) {
  return new EngineEnvironment(
      std::move(folderPrefix),
      [startAbove] {
        InitEngineCore();
        RegisterEngineCryptoServices();
        InitTableEngine();
        if (startAbove) startAbove();
      },
      [stopAbove] {
        if (stopAbove) stopAbove();
        DoneTableEngine();
        DoneEngineCore();
      });
}

}  // namespace adl::test
