// Stand-in statements for the SQL processor's tests, plugged into every
// dispatch row, so that the script loop is tested apart from the statements. A stub reads
//   WORD [n | :param] {FAIL | CURSOR | READS name}
// and leaves any other token unread. Running it appends "<word> <n>" to the
// log (with "again" on a re-run) and affects n rows; FAIL raises 99999 when
// run, CURSOR yields a cursor, READS adds a read table's name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/sql/processor/command_dispatch.h"
#include "engine/sql/statements/sql_command.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "support/stub_cursor.h"

namespace adl::test {

// What the stubs ran, in order.
inline std::vector<std::string>& StubLog() {
  static std::vector<std::string> log;
  return log;
}

class TStubCommand : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  const char* ClassName() const override { return "TStubCommand"; }

  void Parse() override {
    FWord = rtl::WideToAnsi(Token.Text);
    ReadNextToken();
    if (Token.TokenType == tktInt) {
      FRows = rtl::StrToInt(Token.Text);
      ReadNextToken();
    } else if (Token.TokenType == tktParameter) {
      FParam = Token.Text;
      FRows = Token.ParamValue != nullptr ? Token.ParamValue->AsInteger() : 0;
      ReadNextToken();
    }
    // Past the end the token keeps the last text: only its type says so.
    while (Token.TokenType != tktNone) {
      if (IsSymbolToken(Token, u"FAIL")) {
        FFail = true;
      } else if (IsSymbolToken(Token, u"CURSOR")) {
        FCursor = std::make_unique<TStubCursor>();
      } else if (IsSymbolToken(Token, u"READS") && ExpectNextToken(NameTokens, 1, u"name")) {
        FReads.push_back(Token.Text);
      } else {
        return;
      }
      ReadNextToken();
    }
  }
  void ExecSQL(bool, bool, bool&) override {
    StubLog().push_back(FWord + " " + std::to_string(FRows) + (Reopening() ? " again" : ""));
    if (FFail) throw EADLException(99999, u"stub failed");
    SetRowsAffected(FRows);
  }
  void UpdateParams(const TADLSQLParams& sqlParams) override {
    StubLog().push_back("rebind " + FWord);
    if (const TADLSQLParam* param = sqlParams.GetParamByName(FParam)) FRows = param->AsInteger();
  }
  TADLCursor* GetResultCursor() override { return FCursor.get(); }
  std::unique_ptr<TADLCursor> ReleaseResultCursor() override { return std::move(FCursor); }
  void AddReadTableNames(TADLBaseSession*, TADLWideStringList& tableNames) const override {
    for (const std::u16string& name : FReads) tableNames.Add(name);
  }

private:
  std::string FWord;
  std::u16string FParam;
  int32_t FRows = 0;
  bool FFail = false;
  std::unique_ptr<TADLCursor> FCursor;
  std::vector<std::u16string> FReads;
};

inline std::unique_ptr<TADLSQLCommand> BuildStub(TADLLexer& lexer, const TADLSQLDatabaseParams& databaseParams,
                                                 TADLStoredFunction* storedFunction) {
  return TADLSQLCommand::Construct<TStubCommand>(&lexer, databaseParams, storedFunction);
}

// The layer's table with stubs in the rows of the statements the script
// tests write in the stubs' own words (SELECT, INSERT, UPDATE, DELETE) and
// of those the layer does not build yet.
inline const TADLSQLCommandConstructors& StubbedConstructors() {
  static const TADLSQLCommandConstructors table = [] {
    TADLSQLCommandConstructors stubbed = SQLCommandConstructors();
    for (std::size_t row = 0; row < SQLStatementCount; ++row) {
      const auto statement = static_cast<TADLSQLStatement>(row);
      const bool stubWords = statement == TADLSQLStatement::QueryExpression || statement == TADLSQLStatement::Insert ||
                             statement == TADLSQLStatement::Update || statement == TADLSQLStatement::Delete;
      if (stubWords || stubbed.Get(statement) == nullptr) stubbed.Set(statement, BuildStub);
    }
    return stubbed;
  }();
  return table;
}

}  // namespace adl::test
