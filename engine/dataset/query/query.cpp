// TADLQuery: the SQL text and its parameters, preparing through the
// registered executor factory, running, and following a master.
#include "engine/dataset/query/query.h"

#include "rtl/db/provider/sql_utils.h"
#include <algorithm>
#include <limits>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/field_types.h"
#include "engine/core/value/sql_params.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/expr/lexer/token_text.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_registry.h"
#include "rtl/db/provider/sql_utils.h"
#include "rtl/base/application_exception.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/text/unit_search.h"

namespace adl {
namespace {

constexpr int32_t SQLListMaximumGrowth = 100;
constexpr int32_t SQLListDefaultGrowth = 10;

// Also true for empty text. Only these four characters count as blank, so a text holding just a
// comment is not blank here.
bool IsBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; });
}

// One framework parameter as the executor's engine parameter.
void SetEngineParam(TADLSQLParam& target, const rtl::TParam& param) {
  target.SetName(param.Name());
  // NULL is settled before the type check below, so a NULL parameter never raises for its type.
  if (param.IsNull()) {
    target.Clear(bftUnknown);
    return;
  }
  // A type the engine has no column type for raises 30289.
  static_cast<void>(FieldTypeToAdvancedFieldType(param.DataType()));
  switch (param.DataType()) {
    case rtl::ftString:
      // Text narrows to the code page only when nothing would be lost.
      target.SetAsNarrowestText(param.AsWideString());
      break;
    case rtl::ftBlob:
    case rtl::ftMemo:
    case rtl::ftGraphic:
    case rtl::ftFmtMemo: {
      // No bytes still make a BLOB value, empty rather than NULL.
      std::vector<uint8_t> bytes = param.AsBlob();
      uint8_t none = 0;
      // An empty vector's data() may be null, so the address of a dummy byte goes in with size 0.
      target.SetData(bytes.empty() ? &none : bytes.data(), static_cast<int32_t>(bytes.size()), bftBlob, true, false);
      break;
    }
    case rtl::ftWideString: target.SetAsWideString(param.AsWideString()); break;
    default: target.SetAsVariant(param.Value()); break;
  }
}

}  // namespace

// ---- The master link -----------------------------------------------------------

void TADLQueryDataLink::ActiveChanged() {
  // Runs when the master opens and when it closes; RefreshParams ignores an inactive master, so
  // after a close the query keeps its last result.
  if (FQuery.Active()) FQuery.RefreshParams();
}

void TADLQueryDataLink::CheckBrowseMode() {
  if (FQuery.Active()) FQuery.CheckBrowseMode();
}

void TADLQueryDataLink::RecordChanged(rtl::TField* field) {
  // A null field stands for the whole record having changed.
  if (field == nullptr && FQuery.Active()) FQuery.RefreshParams();
}

rtl::TDataSet* TADLQueryDataLink::GetDetailDataSet() { return &FQuery; }

// ---- The component -------------------------------------------------------------

TADLQuery::TADLQuery(rtl::TComponent* owner)
    : TADLDataSet(owner),
      FSQL(std::make_unique<TADLWideStringList>(0, SQLListDefaultGrowth, SQLListMaximumGrowth)),
      FDataLink(std::make_unique<TADLQueryDataLink>(*this)) {
  // Every edit of the list, even one made directly through SQL(), reaches SQLChanged this way, so
  // the parameters and FText follow the text.
  FSQL->OnChange = [this](rtl::TPersistent*) { SQLChanged(); };
}

TADLQuery::~TADLQuery() {
  Destroying();
  try {
    // Closing has to happen here: in the base destructor the overrides of this class no longer
    // run. An exception must not leave a destructor, so it is reported instead.
    Disconnect();
  } catch (...) {
    rtl::HandleApplicationException(this);
  }
  // The handler captures this, and FSQL is destroyed after FParams and the other members declared
  // below it; a late change must not call back into them.
  FSQL->OnChange = nullptr;
  FDataLink->SetDataSource(nullptr);
  // The statement may hold secrets: its copy does not outlive the query.
  std::fill(FText.begin(), FText.end(), char16_t{0xFFFF});
  FText.clear();
}

void TADLQuery::SetSQL(const TADLWideStringList& value) {
  // An equal text returns early, so an open or prepared query stays as it is.
  if (value.Text() == FSQL->Text()) return;
  Disconnect();
  FSQL->Assign(value);
}

rtl::TDataSource* TADLQuery::DataSource() const { return FDataLink->DataSource(); }

void TADLQuery::SetDataSource(rtl::TDataSource* value) {
  // Null skips the check and simply detaches the query from its master.
  if (value != nullptr && IsLinkedTo(value)) rtl::DatabaseError(dsmsg::SCircularDataLinks, this);
  FDataLink->SetDataSource(value);
}

void TADLQuery::GetDetailLinkFields(std::vector<rtl::TField*>& masterFields,
                                    std::vector<rtl::TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  rtl::TDataSource* source = DataSource();
  if (source == nullptr || source->DataSet() == nullptr) return;
  for (const auto& param : FParams) {
    rtl::TField* masterField = source->DataSet()->FindField(param->Name());
    if (masterField == nullptr) continue;
    masterFields.push_back(masterField);
    if (rtl::TField* own = FindField(param->Name())) detailFields.push_back(own);
  }
}

// Close comes first because the result cursor belongs to the executor that UnPrepare frees.
void TADLQuery::Disconnect() {
  Close();
  UnPrepare();
}

void TADLQuery::SQLChanged() {
  // While the component is being loaded there is nothing to disconnect: the text is taken over
  // without rebuilding FParams and without a property event.
  if (ComponentState().Contains(rtl::csLoading)) {
    std::u16string text = FixQuestionMarks();
    FParams.ParseSQL(text, false);
    FText = std::move(text);
    return;
  }
  Disconnect();
  // FixQuestionMarks writes the rewritten text back to FSQL, which fires OnChange and enters this
  // method again. The flag makes that inner call take the text as it stands rather than start
  // another rewrite.
  std::u16string text = FFixingParams ? FSQL->Text() : FixQuestionMarks();
  if (FParamCheck) {
    // The new set is parsed apart and then given the old values by name. Going from "a = :x" to "a
    // = :x AND b = :y" keeps the value of x, while y starts without one. With FParamCheck off,
    // FParams stays untouched.
    rtl::TParams parsed;
    parsed.ParseSQL(text, true);
    parsed.AssignValues(FParams);
    FParams.Clear();
    FParams.Assign(parsed);
  }
  FText = std::move(text);
  DataEvent(rtl::dePropertyChange, 0);
}

std::u16string TADLQuery::FixQuestionMarks() {
  std::u16string text = FSQL->Text();
  if (rtl::FindUnit(text, u'?') == std::u16string_view::npos) return text;
  FFixingParams = true;
  rtl::Finally(
      [&] {
        std::u16string rewritten;
        ConvertQuestionMarkParams(text, rewritten);
        // The list splits the new text into lines: its text is read back.
        if (rewritten != text) {
          FSQL->SetText(rewritten);
          text = FSQL->Text();
        }
      },
      [&] { FFixingParams = false; });
  return text;
}

// ---- Preparing -------------------------------------------------------------------

void TADLQuery::SetPrepared(bool value) {
  if (value)
    Prepare();
  else
    UnPrepare();
}

void TADLQuery::Prepare() {
  // Flag 1 is raised before preparing and taken back if that fails, so a failed Prepare leaves no
  // reference to the database behind.
  SetDBFlag(1, true);
  rtl::OnFailure([&] { SetPreparedInternal(true); }, [&] { SetDBFlag(1, false); });
}

void TADLQuery::UnPrepare() {
  SetPreparedInternal(false);
  SetDBFlag(1, false);
}

// Clearing the last set flag unprepares before the base class handles the flag. After ExecSQL on
// an unprepared query only flag 2 is set, so clearing it frees the executor; after Prepare flag 1
// is still set and the executor stays for the next run.
void TADLQuery::SetDBFlag(int32_t flag, bool value) {
  if (!value && DBFlag(flag)) {
    bool othersSet = false;
    for (int32_t other = 0; other < 16; ++other) othersSet = othersSet || (other != flag && DBFlag(other));
    if (!othersSet) SetPreparedInternal(false);
  }
  TADLDataSet::SetDBFlag(flag, value);
}

void TADLQuery::SetPreparedInternal(bool value) {
  // Tested before the early return, so asking an open query to prepare raises even when it is
  // already prepared.
  if (value && Handle() != nullptr) throw EADLException(30141, dsmsg::SOpenDataSetOperation);
  // ExecuteSQL asks for preparation on every run; a prepared query returns here, reusing its
  // executor and keeping its row count state.
  if (value == FPrepared) return;
  if (value) {
    FRowsAffected = -1;
    FCheckRowsAffected = true;
    FHasRun = false;
    const std::u16string text = FSQL->Text();
    if (IsBlank(text)) throw EADLException(30142, dsmsg::SNoSQLStatement);
    PrepareSQL(text);
  } else {
    // The count lives in the executor, so it is copied before FreeStatement destroys it. This is
    // what lets RowsAffected answer after ExecSQL has unprepared the query.
    if (FCheckRowsAffected && FHasRun && FStmtHandle != nullptr) FRowsAffected = RowsAffected();
    FreeStatement();
  }
  // Set last: if PrepareSQL raises, the query still counts as unprepared.
  FPrepared = value;
}

void TADLQuery::PrepareSQL(const std::u16string& text) {
  FStmtHandle.reset();
  const TADLSQLProcessorFactory* factory = TADLServices::Find<TADLSQLProcessorFactory>();
  if (factory == nullptr) rtl::DatabaseError(dsmsg::SNoSQLProcessor, this);
  TADLBaseSession* session = GetBaseSession();
  if (session == nullptr) rtl::DatabaseError(dsmsg::SNilPointer, this);
  // The executor stays in a local until the statement is prepared; if anything raises, it is
  // destroyed and FStmtHandle remains null. The options are handed over before PrepareStatement,
  // so changing them on a prepared query takes effect only at the next preparation.
  std::unique_ptr<TADLSQLProcessor> processor = factory->CreateSQLProcessor(*session, this);
  processor->SetCaseInsensitive(CaseInsensitive());
  processor->SetRequestLive(FRequestLive);
  processor->SetInMemory(InMemory());
  processor->PrepareStatement(text);
  FStmtHandle = std::move(processor);
}

void TADLQuery::FreeStatement() { FStmtHandle.reset(); }

// Asks the live executor when its last run gave no cursor, and otherwise returns the count kept at
// unprepare. The result is clamped to 32 bits: 3,000,000,000 rows are reported as 2,147,483,647.
int32_t TADLQuery::RowsAffected() const {
  if (FStmtHandle == nullptr || !FHasRun || !FCheckRowsAffected) return FRowsAffected;
  return static_cast<int32_t>(std::clamp<int64_t>(FStmtHandle->RowsAffected(), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// ---- Running ---------------------------------------------------------------------

TADLCursor* TADLQuery::BorrowHandle() { return ExecuteSQL(true); }

void TADLQuery::DestroyHandle() {
  // While the cursor is setting a projection, neither the handle nor the executor is torn down.
  if (Handle() != nullptr && Handle()->Flags().SettingProjection) return;
  TADLDataSet::DestroyHandle();
  // Without parameters nothing is gained by keeping the executor: the next
  // open prepares again.
  if (FParams.IsEmpty() && FPrepared) {
    FreeStatement();
    FPrepared = false;
  }
}

bool TADLQuery::DatabaseStillExists(const TADLDatabase& database) const {
  // In-memory and temporary databases are looked up by name alone, without a file name.
  if (InMemory() || Temporary()) return FindDatabaseData(InMemory(), Temporary(), DatabaseName(), u"") != nullptr;
  // The database the component's session works on, still registered under
  // the names the component gives, is the one they lead to: a close then
  // reads no file name. Only otherwise are the names made canonical and
  // compared with every database's file.
  if (const auto* session = dynamic_cast<const TADLLocalSession*>(database.Handle());
      session != nullptr && session->DatabaseData() != nullptr &&
      DatabaseRegistry().Holds(session->DatabaseData(), database.DatabaseFileNameAnsi(),
                               database.DatabaseFileNameUnicode()))
    return true;
  return FindDatabaseData(false, false, database.DatabaseFileNameAnsi(), database.DatabaseFileNameUnicode()) != nullptr;
}

void TADLQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(2, true);
  // The flag is cleared even when the run raises. If it was the last one, SetDBFlag unprepares the
  // query and saves the row count.
  rtl::Finally([&] { ExecuteSQL(false); }, [&] { SetDBFlag(2, false); });
}

// The order matters: the database's handler may veto the run before anything is prepared, and
// master values are taken before RunStatement copies the parameters into the executor. The
// after-event is reached only when the run did not raise.
TADLCursor* TADLQuery::ExecuteSQL(bool openResult) {
  // Raised for a list without lines; lines holding only blanks get as far as SetPreparedInternal
  // and raise 30142 there.
  if (FSQL->Count() == 0) throw EADLException(20034, dsmsg::SNoSQLStatement);
  TADLDatabase* database = Database();
  if (database != nullptr && database->BeforeExecuteSQL() != nullptr) {
    bool abort = false;
    database->DoBeforeExecuteSQL(this, abort);
    if (abort) rtl::DatabaseError(dsmsg::SExecuteSQLBlocked, this);
  }
  SetPreparedInternal(true);
  TakeMasterValues();
  TADLCursor* cursor = RunStatement(openResult);
  if (database != nullptr) database->DoAfterExecuteSQL(this);
  // A row count is meaningful only when the run gave no cursor; after opening a result,
  // RowsAffected returns the stored value.
  FCheckRowsAffected = cursor == nullptr;
  return cursor;
}

void TADLQuery::TakeMasterValues() {
  rtl::TDataSource* source = DataSource();
  if (source == nullptr || source->DataSet() == nullptr) return;
  rtl::TDataSet& master = *source->DataSet();
  // The master's structure may have changed since its definitions were read.
  master.FieldDefs()->Update();
  for (const auto& param : FParams) {
    // A bound parameter has a value of its own, which the master must not overwrite.
    if (param->Bound()) continue;
    param->AssignField(master.FieldByName(param->Name()));
    // Unbound again, so that the next run follows the master anew.
    param->SetBound(false);
  }
}

TADLCursor* TADLQuery::RunStatement(bool openResult) {
  TADLSQLProcessor& processor = *FStmtHandle;
  if (!FParams.IsEmpty()) {
    // The executor's parameters are rebuilt in the order of FParams on each run, so none left from
    // an earlier run can remain.
    processor.SQLParams().Clear();
    for (const auto& param : FParams) SetEngineParam(*processor.SQLParams().AddCreated(), *param);
  }
  FHasRun = true;
  if (!openResult) {
    processor.ExecuteQuery();
    return nullptr;
  }
  TADLCursor* cursor = processor.OpenQuery(nullptr);
  // RequestLive is only a wish passed on at preparation; whether the result can be edited is what
  // the executor reports after opening.
  SetReadOnly(processor.ReadOnly());
  // The executor may hand over a result it already narrowed to a projection.
  SetIsProjectionSet(cursor != nullptr && cursor->Flags().IsProjectionSet);
  return cursor;
}

void TADLQuery::RefreshParams() {
  DisableControls();
  rtl::Finally(
      [&] {
        rtl::TDataSource* source = DataSource();
        if (source == nullptr || source->DataSet() == nullptr) return;
        const rtl::TDataSet& master = *source->DataSet();
        // A master that is closed or having a search key entered has no current record to follow,
        // so the present result stays. The return leaves only the lambda, and the controls are
        // still enabled again.
        if (!master.Active() || master.State() == rtl::dsSetKey) return;
        // Reopening goes back through ExecuteSQL, where TakeMasterValues reads the master's new
        // record.
        Close();
        Open();
      },
      [&] { EnableControls(); });
}

// ---- Provider support ----------------------------------------------------------

std::u16string TADLQuery::PSGetTableName() { return rtl::GetTableNameFromSQL(FSQL->Text()); }

std::unique_ptr<rtl::TIndexDef> TADLQuery::PSGetDefaultOrder() {
  std::unique_ptr<rtl::TIndexDef> order = TADLDataSet::PSGetDefaultOrder();
  return order != nullptr ? std::move(order) : rtl::GetIndexForOrderBy(FSQL->Text(), this);
}

void TADLQuery::PSSetCommandText(const std::u16string& commandText) {
  // Setting the text fires OnChange, so SQLChanged disconnects the query and parses the parameters
  // anew.
  if (!commandText.empty()) FSQL->SetText(commandText);
}

void TADLQuery::PSSetParams(rtl::TParams* params) {
  // Replaces the whole collection rather than matching names; the new values reach the executor at
  // the next run.
  if (params != nullptr && params->Count() > 0) FParams.Assign(*params);
  Close();
}

}  // namespace adl
