// TADLLexer: the engine's one SQL tokenizer. It splits a UTF-16 script into
// commands at ';' outside parentheses and each command into tokens, scanning
// a command only when GetNextCommand asks for it; inside the current command
// the caller moves freely (current token, look-ahead, jump to a token number).
//
// Parameters (':' and a name) take a copy of the value of the parameter of
// that name in the list the lexer was given (owned by the lexer, see
// TToken). Reserved words are recognised by name (rwABSOLUTE stays a name).
// Comments separate tokens; a ';' inside parentheses is dropped (parameter
// lists of stored-function calls rely on it). Token texts and the script are
// wiped before their memory is freed. Errors raise EADLException (30059 to
// 30062) and leave the lexer unusable.
//
// Forward only: commands come in script order. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/lexer/token.h"

namespace adl {

class TADLSQLParams;
class TADLVariant;

struct TSQLCommand {
  std::vector<TToken> Tokens;
  int32_t NumTokens = 0;
  int32_t CurrentTokenNo = 0;
};

class TADLLexer {
public:
  // sqlParams may be nullptr; it is not owned.
  TADLLexer(std::u16string_view sqlScript, const TADLSQLParams* sqlParams);
  ~TADLLexer();
  TADLLexer(const TADLLexer&) = delete;
  TADLLexer& operator=(const TADLLexer&) = delete;

  // Releases the previous command's tokens and scans the next one; false
  // when the script holds no further token (NumTokens is then 0).
  bool GetNextCommand();
  // The whole script has been scanned: a GetNextCommand that found no token
  // met the end, not an empty command between two ';'.
  bool EndOfScript() const { return FCurrentPos >= FSQLScriptLength; }
  // Copies the token; past the end only token.TokenType becomes tktNone.
  bool GetCurrentToken(TToken& token) const;
  bool LookNextToken(TToken& token) const;
  // LookNextToken, then one token on whatever the result.
  bool GetNextToken(TToken& token);
  int32_t GetCurrentTokenNo() const { return FCurrentCommand.CurrentTokenNo; }
  bool SetCurrentTokenNo(int32_t tokenNo, TToken& token);
  // Cuts or extends the token array and rewinds to token 0.
  void SetNumTokensInCurrentCommand(int32_t newNumTokens);

  // Records the script text from the current position, past any ';' and
  // blanks; StopSaveScript(true) returns it through the current position,
  // with a following ';' and CR included. Empty when not recording.
  void StartSaveScript();
  // Records from token (one of this script's) on, in place of whatever was
  // recorded so far: a statement nested in another keeps its own text.
  void StartSaveScriptAt(const TToken& token);
  std::u16string StopSaveScript(bool getResult);

  // The current token is a comparison or a Boolean operator word (AND, OR,
  // BETWEEN, IN, IS, LIKE, or NOT directly followed by LIKE).
  bool ADLIsBoooleanOperator() const;

  const TSQLCommand& CurrentCommand() const { return FCurrentCommand; }
  // The list parameter values are taken from (nullptr for none).
  const TADLSQLParams* SQLParams() const { return FSQLParams; }
  TSQLCommand& CurrentCommand() { return FCurrentCommand; }
  bool SaveScript() const { return FSaveScript; }
  int32_t CurrentCommandNo() const { return FCurrentCommandNo; }

private:
  // What ScanCommand keeps while it reads one command.
  struct TScanState {
    bool TokenOpen = false;
    bool Unterminated = false;
    bool Started = false;
    bool Hex = false;
    int32_t Depth = 0;
    char16_t Previous = u' ';
    int32_t OpenLine = 0, OpenColumn = 0;
    int32_t CloseLine = 0, CloseColumn = 0;
    int32_t StringLine = 0, StringColumn = 0;
  };

  void ScanCommand();
  bool StartsNewToken(char16_t c) const;
  void StartToken(char16_t c);
  void ScanString(char16_t closing);
  // Appends the bare word's characters from the scan position on and moves
  // past them.
  void AppendWordRun();
  void AddToOpenToken(char16_t c);
  void CloseToken();
  void FinishCommand();
  void SkipComment(bool lineComment);
  void ReleaseTokens();
  // Consumes the character at the scan position, counting line and column.
  void Advance();
  // Advance up to the next `stop` character, or to the script's end, in one
  // pass over the characters.
  void AdvanceTo(char16_t stop);
  char16_t Current() const { return FSQL[static_cast<std::size_t>(FCurrentPos)]; }
  // The character after the current one; a blank at the script's end.
  char16_t Next() const;
  TToken& OpenToken() { return FCurrentCommand.Tokens.back(); }

  std::u16string FSQL;
  const TADLSQLParams* FSQLParams;
  int32_t FSQLScriptLength;
  int32_t FCurrentPos = 0;
  int32_t FCurrentCommandNo = -1;
  TSQLCommand FCurrentCommand;
  bool FSaveScript = false;
  int32_t FSaveScriptStart = -1;
  int32_t line = 1;
  int32_t column = 1;
  TScanState FScan;
  // The parameter values of the current command's tokens.
  std::vector<std::unique_ptr<TADLVariant>> FParamValues;
};

// The value of hexadecimal digits (others count 0), accumulated in 64 bits
// with the shift taken modulo 64, as a signed 64-bit number.
int64_t HexStrToInt64(std::u16string_view digits);

}  // namespace adl
