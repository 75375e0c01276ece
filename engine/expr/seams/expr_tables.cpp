/*
 * Asks the services registry for the table factory on every call, so nothing is cached and a
 * missing registration shows only at use.
 */
#include "engine/expr/seams/expr_tables.h"

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/services/registry.h"

namespace adl {

TADLExprTableFactory& ExprTableFactory() {
  TADLExprTableFactory* factory = TADLServices::Find<TADLExprTableFactory>();
  if (factory == nullptr) throw EADLException(10919, msg::SCannotCreateCursor);
  return *factory;
}

}  // namespace adl
