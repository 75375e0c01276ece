// IProviderSupport: what a provider component asks of a dataset when it
// reads the dataset's rows and resolves changes to them by SQL: the SQL
// dialect (quote string, statements run against the dataset's database),
// transactions around a batch of changes, a hook that applies one change
// itself, and, for query and table datasets, the command, table, order,
// keys and parameters behind the rows.
//
// Every operation has the framework's answer here (no SQL, no transaction,
// no command); TDataSet implements the interface, and a dataset overrides
// what it can answer better. The provider component itself is not part of
// the framework: whatever calls this interface needs nothing else.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/base/variant.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/index_defs.h"

namespace rtl {

class TDataSet;
class TParams;

enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TUpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
// A dataset's own way of applying one change of a provider's delta: the
// handler sets updateAction (uaFail on entry) to uaApplied when it did.
using TUpdateRecordEvent =
    std::function<void(TDataSet* delta, TUpdateKind updateKind, TUpdateAction& updateAction)>;

// A change a provider could not apply: the failure's text, and the error
// code of the failure before it (0 for the first).
class EUpdateError : public EDatabaseError {
public:
  EUpdateError(const std::u16string& message, int errorCode, int previousError)
      : EDatabaseError(message), FErrorCode(errorCode), FPreviousError(previousError) {}
  const char* ClassName() const noexcept override { return "EUpdateError"; }
  int ErrorCode() const { return FErrorCode; }
  int PreviousError() const { return FPreviousError; }

private:
  int FErrorCode;
  int FPreviousError;
};

using TProviderAttributes = std::vector<std::pair<std::u16string, Variant>>;

class IProviderSupport {
public:
  virtual ~IProviderSupport() = default;

  // ---- SQL and transactions ----------------------------------------------
  virtual bool PSIsSQLBased() { return false; }
  virtual bool PSIsSQLSupported() { return false; }
  // What the provider wraps names in.
  virtual std::u16string PSGetQuoteChar() { return u"\""; }
  // Runs sql with params against the dataset's data; the number of rows
  // affected. The second form hands the statement's result over in
  // resultSet. Raises here: a dataset without SQL runs no statements.
  virtual int PSExecuteStatement(const std::u16string& sql, TParams* params);
  virtual int PSExecuteStatement(const std::u16string& sql, TParams* params, std::unique_ptr<TDataSet>& resultSet);
  virtual void PSStartTransaction() {}
  virtual void PSEndTransaction(bool /*commit*/) {}
  virtual bool PSInTransaction() { return false; }

  // ---- Applying changes ----------------------------------------------------
  // True when the dataset applied the change of delta itself.
  virtual bool PSUpdateRecord(TUpdateKind /*updateKind*/, TDataSet* /*delta*/) { return false; }
  // The error a provider reports for a failed change: for a database error
  // an EUpdateError with its text and the previous error's code; nullptr
  // for any other failure, which the provider lets pass as it is.
  virtual std::unique_ptr<EUpdateError> PSGetUpdateException(const Exception& error, const EUpdateError* previous);
  // Extra name-value pairs the provider passes to its client: none.
  virtual void PSGetAttributes(TProviderAttributes& /*list*/) {}
  // Readies the dataset for the provider to read it again.
  virtual void PSReset() {}

  // ---- Query and table datasets ------------------------------------------
  virtual std::u16string PSGetTableName() { return {}; }
  // The order the rows come in as an index definition the caller owns;
  // nullptr when unknown.
  virtual std::unique_ptr<TIndexDef> PSGetDefaultOrder() { return nullptr; }
  // The fields that identify a row, separated by ";".
  virtual std::u16string PSGetKeyFields() { return {}; }
  virtual std::u16string PSGetCommandText() { return {}; }
  // The dataset's indexes of the given kinds (all for an empty set), in a
  // collection the caller owns; nullptr when the dataset has none to offer.
  virtual std::unique_ptr<TIndexDefs> PSGetIndexDefs(TIndexOptions /*indexTypes*/) { return nullptr; }
  virtual TParams* PSGetParams() { return nullptr; }
  // Runs the dataset's command without opening it. Raises here.
  virtual void PSExecute();
  virtual void PSSetCommandText(const std::u16string& /*commandText*/) {}
  virtual void PSSetParams(TParams* /*params*/) {}
};

// The indexes of source of the given kinds (every index for an empty set),
// copied into a new collection: the framework's index-definition answer.
std::unique_ptr<TIndexDefs> SelectIndexDefs(const TIndexDefs& source, TIndexOptions indexTypes);

}  // namespace rtl
