#include "engine/expr/seams/sql_nodes.h"

#include <atomic>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"

namespace adl {

namespace {

std::atomic<TADLSQLNodeFactory*> RegisteredFactory{nullptr};

}  // namespace

TADLSQLNodeFactory& SQLNodeFactory() {
  TADLSQLNodeFactory* factory = RegisteredFactory.load();
  if (factory == nullptr) throw EADLException(12120, msg::SNilPointer);
  return *factory;
}

void RegisterSQLNodeFactory(TADLSQLNodeFactory* factory) { RegisteredFactory.store(factory); }

TScopedSQLNodeFactory::TScopedSQLNodeFactory(TADLSQLNodeFactory* factory) : FPrevious(RegisteredFactory.load()) {
  RegisteredFactory.store(factory);
}

TScopedSQLNodeFactory::~TScopedSQLNodeFactory() { RegisteredFactory.store(FPrevious); }

}  // namespace adl
