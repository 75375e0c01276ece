// TADLStoredFunctionManager: a database's catalogue of stored functions, as
// the database data sees it. The SQL layer implements it (in memory for a
// memory database, over the stored-function file for a disk database) and
// the storage layer's database data owns one; the database data forwards
// each call unchanged and answers what it answers.
//
// The table engine never calls the SQL layer itself: the stored-function
// objects, the lexer and the argument lists are passed through unread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rtl {
class TStrings;
}

namespace adl {

class TADLBaseSession;
class TADLExpressions;
class TADLLexer;
class TADLSQLParams;
class TADLStoredFunction;
class TADLVariant;
class TADLWideStringList;
struct TToken;

class TADLStoredFunctionManager {
public:
  virtual ~TADLStoredFunctionManager() = default;

  virtual void CreateStoredFunction(TADLBaseSession& session, std::u16string_view sqlScript) = 0;
  virtual void CreateStoredFunction(TADLStoredFunction* storedFunction, std::u16string_view sqlScript) = 0;
  virtual void ParseStoredFunction(TADLBaseSession& session, TADLLexer& lexer, TToken& token,
                                   std::unique_ptr<TADLStoredFunction>& storedFunction,
                                   std::u16string& sqlScript) = 0;
  virtual void DropStoredFunction(TADLBaseSession& session, std::u16string_view functionName) = 0;
  virtual void AlterStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                   std::u16string_view newSQLScript) = 0;
  virtual void AlterStoredFunctionRename(TADLBaseSession& session, std::u16string_view functionName,
                                         std::u16string_view newFunctionName) = 0;
  virtual bool ExecuteStoredFunction(TADLBaseSession& session, std::u16string_view functionName,
                                     TADLVariant& resultValue, TADLSQLParams* params) = 0;
  // The function's SQL script; empty when there is none of that name.
  virtual std::u16string FindStoredFunction(std::u16string_view functionName) = 0;
  // Kept by the catalogue; nullptr when none.
  virtual TADLStoredFunction* GetStoredFunctionByName(std::u16string_view functionName,
                                                      TADLBaseSession& session) = 0;
  // The stored function the token names, with its call arguments parsed
  // into params and the lexer left after the call; nullptr when the token
  // names none.
  virtual TADLStoredFunction* ParseStoredFunctionParams(TADLBaseSession& session, TADLLexer& lexer,
                                                        TADLStoredFunction* parentFunction, TToken& token,
                                                        std::unique_ptr<TADLExpressions>& params) = 0;
  virtual void GetStoredFunctions(rtl::TStrings& functionNames, rtl::TStrings& functionSQLScripts,
                                  bool sortNamesByAlphabet) = 0;
  virtual void GetStoredFunctions(TADLWideStringList& functionNames, TADLWideStringList& functionSQLScripts,
                                  bool sortNamesByAlphabet) = 0;
  virtual void ExportStoredFunctionsToSQL(std::u16string& sql) = 0;
};

}  // namespace adl
