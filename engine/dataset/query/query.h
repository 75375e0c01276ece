// TADLQuery: the dataset that runs SQL text. The text lives in SQL, one line
// per item; Open runs it for a result set, ExecSQL for its effect. The
// query owns one SQL executor (a TADLSQLProcessor made by the registered
// TADLSQLProcessorFactory) from preparing until it unprepares; the result
// cursor belongs to the executor, and the inherited dataset works over it.
//
// Params are the framework's parameters, parsed from the text whenever it
// changes (positional "?" markers are first renamed ":ADL_MS_Param0", ...)
// and copied into the executor before every run; with a DataSource the
// unbound ones follow the master's fields of the same name.
//
// Database reference flags: 0 while open, 1 while prepared through
// Prepare, 2 while ExecSQL runs; when the last clears, the query
// unprepares and the database is released. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "rtl/db/dataset/data_link.h"
#include "rtl/db/defs/params.h"

namespace adl {

class TADLQuery;
class TADLSQLProcessor;
class TADLWideStringList;

// The query's link to its master: a change of the master's active state or
// current record reopens the query with the new values.
class TADLQueryDataLink : public rtl::TDetailDataLink {
public:
  explicit TADLQueryDataLink(TADLQuery& query) : FQuery(query) {}
  const char* ClassName() const override { return "TADLQueryDataLink"; }

protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  // A change of one field is not a new master record.
  void RecordChanged(rtl::TField* field) override;
  rtl::TDataSet* GetDetailDataSet() override;

private:
  TADLQuery& FQuery;
};

class TADLQuery : public TADLDataSet {
public:
  explicit TADLQuery(rtl::TComponent* owner);
  ~TADLQuery() override;
  const char* ClassName() const override { return "TADLQuery"; }

  TADLWideStringList& SQL() { return *FSQL; }
  // Only a different text closes and unprepares the query.
  void SetSQL(const TADLWideStringList& value);
  rtl::TParams& Params() { return FParams; }
  // Copies the values of same-named parameters.
  void SetParams(const rtl::TParams& value) { FParams.AssignValues(value); }
  rtl::TParam* ParamByName(std::u16string_view name) { return FParams.ParamByName(name); }
  uint16_t ParamCount() const { return static_cast<uint16_t>(FParams.Count()); }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool value) { FParamCheck = value; }
  bool RequestLive() const { return FRequestLive; }
  void SetRequestLive(bool value) { FRequestLive = value; }
  // The SQL text as of its last change.
  const std::u16string& Text() const { return FText; }
  TADLSQLProcessor* StmtHandle() const { return FStmtHandle.get(); }
  rtl::TDataSource* DataSource() const;
  // 'Circular datalinks are not allowed' when value leads back here.
  void SetDataSource(rtl::TDataSource* value);

  // Rows the last ExecSQL changed; -1 until a statement without result ran.
  int32_t RowsAffected() const;
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool value);
  // 30141 on an open query, 30142 for empty text; without a registered
  // executor factory "No SQL processor is registered".
  void Prepare();
  void UnPrepare();
  // Runs the text without opening a result: the framework's error on an
  // open query; always ends unprepared when nothing else holds it.
  void ExecSQL();

  // The master's fields named like a parameter, and the query's own fields
  // of those names.
  void GetDetailLinkFields(std::vector<rtl::TField*>& masterFields, std::vector<rtl::TField*>& detailFields) override;

  void Disconnect() override;
  void SetDBFlag(int32_t flag, bool value) override;

  // ---- Provider support -------------------------------------------------
  // The one table the SQL text reads or changes ('' when not one).
  std::u16string PSGetTableName() override;
  // The inherited answer, else the text's ORDER BY as an index definition.
  std::unique_ptr<rtl::TIndexDef> PSGetDefaultOrder() override;
  rtl::TParams* PSGetParams() override { return &FParams; }
  void PSExecute() override { ExecSQL(); }
  // An empty text leaves the SQL as it is.
  void PSSetCommandText(const std::u16string& commandText) override;
  // An empty collection leaves the parameters; the query closes.
  void PSSetParams(rtl::TParams* params) override;

protected:
  rtl::TDataSource* GetDataSource() override { return DataSource(); }
  TADLCursor* BorrowHandle() override;
  void DestroyHandle() override;
  // Whether the database registry still holds the database (a DROP
  // DATABASE of the query's own database leaves nothing to close).
  bool DatabaseStillExists(const TADLDatabase& database) const override;

private:
  friend class TADLQueryDataLink;

  void SQLChanged();
  // Renames positional "?" parameters in SQL (a plain character search:
  // a "?" inside a literal also rewrites the text); the text afterwards.
  std::u16string FixQuestionMarks();
  void SetPreparedInternal(bool value);
  void PrepareSQL(const std::u16string& text);
  void FreeStatement();
  // The common road of Open and ExecSQL: the result cursor, when wanted.
  TADLCursor* ExecuteSQL(bool openResult);
  void TakeMasterValues();
  TADLCursor* RunStatement(bool openResult);
  void RefreshParams();

  std::unique_ptr<TADLWideStringList> FSQL;
  rtl::TParams FParams;
  std::unique_ptr<TADLQueryDataLink> FDataLink;
  std::unique_ptr<TADLSQLProcessor> FStmtHandle;
  std::u16string FText;
  int32_t FRowsAffected = -1;
  bool FPrepared = false;
  bool FRequestLive = false;
  bool FParamCheck = true;
  // The last run gave no cursor: the executor's count is kept at unprepare.
  bool FCheckRowsAffected = false;
  bool FHasRun = false;
  bool FFixingParams = false;
};

}  // namespace adl
