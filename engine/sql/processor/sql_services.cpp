/*
 * Registers the SQL layer's factories with the engine's service registry and builds local
 * processors for a session, set up with its case rule, its database and the parameters of the
 * query they serve.
 */
#include "engine/sql/processor/sql_services.h"

#include "engine/core/services/registry.h"
#include "engine/core/session/session.h"
#include "engine/dataset/query/query.h"
#include "engine/sql/functions/function_catalog.h"
#include "engine/sql/nodes/sql_node_factory.h"
#include "engine/sql/processor/local_sql_processor.h"

namespace adl {

std::unique_ptr<TADLSQLProcessor> TADLLocalSQLProcessorFactory::CreateSQLProcessor(TADLBaseSession& session,
                                                                                   TADLQuery* query) const {
  auto processor = std::make_unique<TADLLocalSQLProcessor>(query, session.CaseInsensitive());
  // The session fills the defaults before the query's parameters are attached, so this call cannot
  // overwrite them. Params points at the query's own list, not at a copy, so the query must live
  // as long as the processor uses it.
  session.SetDatabaseParams(processor->DefaultDatabaseParams());
  // A statement tells by the query's parameters whether it will run again
  // with new values and must keep what it parsed.
  if (query != nullptr) processor->DefaultDatabaseParams().Params = &query->Params();
  return processor;
}

void RegisterSQLServices() {
  TADLServices::Register<TADLSQLProcessorFactory>(std::make_unique<TADLLocalSQLProcessorFactory>());
  TADLServices::Register<TADLSQLNodeFactory>(std::make_unique<TADLSQLLayerNodeFactory>());
  TADLServices::Register<TADLStoredFunctionCatalogFactory>(std::make_unique<TADLSQLStoredFunctionCatalogFactory>());
}

}  // namespace adl
