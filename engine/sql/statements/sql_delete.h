// TADLSQLDelete: DELETE FROM ... [WHERE ...], run as SELECT * FROM ... with
// everything after DELETE kept (so DELETE without FROM raises 30184). The
// selected rows go in one dataset call, or one by one when record handlers
// must see each.
#pragma once

#include <memory>

#include "engine/sql/statements/row_change_command.h"

namespace adl {

class TADLSQLDelete : public TADLSQLRowChangeCommand {
public:
  using TADLSQLRowChangeCommand::TADLSQLRowChangeCommand;

  const char* ClassName() const override { return "TADLSQLDelete"; }
  void Parse() override;
  void ExecSQL(bool isRoot, bool requestLive, bool& readOnly) override;
  std::unique_ptr<TADLSQLCommand> CreateCopy() const override;
  void Assign(const TADLSQLCommand* source) override;

  bool FullDelete() const { return FFullDelete; }

private:
  bool FFullDelete = false;
};

}  // namespace adl
