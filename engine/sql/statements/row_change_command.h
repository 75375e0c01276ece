// TADLSQLRowChangeCommand: what UPDATE and DELETE share. Each rewrites its
// own tokens into a SELECT * of the target rows (the same FROM, WHERE and
// ORDER BY), runs it under write locks for a live result (the target table's
// own cursor, filtered), and changes the rows through that dataset: all at
// once where the dataset can, else row by row over the record positions
// collected before the first change, so that a change that moves a row
// within the cursor's order never meets it again. As SQL has it, no row
// the statement changes bears on which rows it changes or on the values it
// computes for them. Outside a transaction the rows changed before a
// failure stay changed; inside one a failure part way takes the whole
// transaction back, whichever way the rows were changed.
//
// The SELECT's table locks (write mode) stay from the selection to the end
// of the run: the counting, re-reading and changing of the rows run under
// them instead of taking and giving back a lock each, and nothing another
// process commits comes between the selection and the change.
//
// Owns its internal SELECT, which it frees after every run, so that no
// table stays open (and locked for its open) between runs: a statement with
// parameters runs again, after whatever changed the tables meanwhile, from
// the SELECT's text, parsed afresh with the parameters' values of that run
// and planned against the tables as they are then. One thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/sql/statements/sql_select.h"

namespace adl {

class TADLDataSet;

class TADLSQLRowChangeCommand : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  ~TADLSQLRowChangeCommand() override;

  void UpdateExpressionParams() override;
  void Assign(const TADLSQLCommand* source) override;
  // The target table, by its alias when it has one.
  void AddScopeTableNames(std::vector<std::u16string>& names) const override;

  TADLSQLSelect* InternalSelecter() const { return FInternalSelecter.get(); }

protected:
  // Replaces the command's tokens before firstKept by those of head (the
  // SELECT's first words as SQL text, names written with AppendDelimited),
  // rewinds and parses the SELECT.
  void ParseSelecter(std::u16string_view head, int32_t firstKept);
  // Runs the SELECT live under write locks, kept until FinishRun: its
  // result dataset; 12431 with statementName when it comes back read-only.
  TADLDataSet& SelectRows(std::u16string_view statementName, bool& readOnly);
  // Visits the selected rows twice: first all of them, calling read at
  // each before any is changed (what it reads, sub-queries included, is the
  // table as the statement found it), then one by one, calling change at
  // each row's position taken in the first pass with the row's number in
  // it; rows gone meanwhile are skipped. A single row is changed where the
  // selection left it, without a position. The number changed. A change
  // failing after others were made inside a transaction of the statement's
  // session takes the transaction back (the statement's own changes cannot
  // be taken back alone) and raises errorCode, or the failure's own code,
  // saying so.
  int32_t ForEachSelectedRow(TADLDataSet& rows, int32_t errorCode, const std::function<void()>& read,
                             const std::function<void(std::size_t)>& change);
  // After a run: the SELECT's locks go, and the SELECT with its tables.
  void FinishRun();
  // The command runs again (it has parameters): it keeps what a run needs
  // besides the SELECT.
  bool RunsAgain() const { return !FSelecterText.empty(); }

private:
  std::unique_ptr<TADLSQLSelect> FInternalSelecter;
  // The SELECT as SQL text, kept by a command with parameters for the runs
  // after its first, and the list their values are read from (the
  // executor's, which outlives the command).
  std::u16string FSelecterText;
  const TADLSQLParams* LSQLParams = nullptr;
};

}  // namespace adl
