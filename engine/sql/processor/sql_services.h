// The services the SQL layer gives the layers below, registered at engine
// start: EngineInit takes RegisterSQLServices as the upper layers'
// registration (the program and the test programs pass it).
//
// TADLLocalSQLProcessorFactory makes the executor that query components run
// their SQL with and sessions their views: a local processor in the
// session's database, serving the query (none for a view). The node
// factory (nodes/sql_node_factory.h) gives the expression parser its
// sub-query nodes.
#pragma once

#include <memory>

#include "engine/core/session/sql_processor_factory.h"

namespace adl {

class TADLLocalSQLProcessorFactory : public TADLSQLProcessorFactory {
public:
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession& session, TADLQuery* query) const override;
};

void RegisterSQLServices();

}  // namespace adl
