// The services the SQL layer gives the layers below, registered at engine
// start: EngineInit takes RegisterSQLServices as the upper layers'
// registration (the program and the test programs pass it).
//
// TADLLocalSQLProcessorFactory makes the executor sessions run views with:
// a local processor without query component in the session's database.
#pragma once

#include <memory>

#include "engine/core/session/sql_processor_factory.h"

namespace adl {

class TADLLocalSQLProcessorFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession& session) const override;
};

void RegisterSQLServices();

}  // namespace adl
