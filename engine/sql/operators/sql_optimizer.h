// TADLSQLOptimizer: the place for rewriting an operator tree before it runs.
// Trees run as the statements build them, so OptimizeAll leaves the tree as
// it is and nothing creates an optimizer.
#pragma once

namespace adl {

class TADLAO;

class TADLSQLOptimizer {
public:
  explicit TADLSQLOptimizer(TADLAO* ao) : LAO(ao) {}
  void OptimizeAll() {}
  TADLAO* AO() const { return LAO; }

private:
  TADLAO* LAO;
};

}  // namespace adl
