/*
 * Asks the registry for the node factory on each call and turns a null result into an exception,
 * so callers get a reference.
 */
#include "engine/expr/seams/sql_nodes.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/services/registry.h"

namespace adl {

TADLSQLNodeFactory& SQLNodeFactory() {
  TADLSQLNodeFactory* factory = TADLServices::Find<TADLSQLNodeFactory>();
  if (factory == nullptr) throw EADLException(12120, msg::SNilPointer);
  return *factory;
}

}  // namespace adl
