// The scanner reads one character at a time. A token stays open while the
// characters that follow belong to it; operators, parentheses, commas and
// quoted strings close at once. Line and column are counted as characters
// are consumed: LF starts a new line, CR counts nothing.
#include "engine/expr/lexer/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/text/strings.h"
#include "engine/core/value/sql_params.h"
#include "engine/core/value/variant.h"

namespace adl {

namespace {

bool IsBlank(char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n' || c == u' '; }

// The characters that start a new token whatever token is open, and those
// that besides them end a bare word where they stand (blanks, the end of a
// command, and '.', '+' and '-', on which StartsNewToken splits a word).
// None of a word's other characters is a line break.
constexpr std::u16string_view TokenSplitters = u"><=(),/*:|";
constexpr std::u16string_view OtherWordEnds = u"\t\r\n ;.+-";

// Builds a lookup table at compile time. The characters of the sets must be below 128: a larger
// one would index past the array, which a constant expression rejects.
constexpr std::array<bool, 128> CharTable(std::initializer_list<std::u16string_view> sets) {
  std::array<bool, 128> table{};
  for (const std::u16string_view set : sets)
    for (const char16_t c : set) table[c] = true;
  return table;
}

constexpr std::array<bool, 128> SplitterTable = CharTable({TokenSplitters});
constexpr std::array<bool, 128> WordEndTable = CharTable({TokenSplitters, OtherWordEnds});

bool SplitsAnyToken(char16_t c) { return c < SplitterTable.size() && SplitterTable[c]; }
bool EndsWord(char16_t c) { return c < WordEndTable.size() && WordEndTable[c]; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexLetter(char16_t c) { return (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

int32_t HexDigitValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

// Whether any of the four characters at `text` is `stop` or below 14 (LF
// and CR among them), tested on all four at once: each test is exact for
// "any" though not for which.
bool MayHoldStopOrBreak(const char16_t* text, char16_t stop) {
  constexpr uint64_t Ones = 0x0001000100010001u;
  constexpr uint64_t Highs = 0x8000800080008000u;
  uint64_t chars = 0;
  std::memcpy(&chars, text, sizeof chars);
  const uint64_t stops = chars ^ (Ones * stop);
  // A lane that is too small wraps below zero and gets its top bit set: LF is 10, and 10 - 14
  // gives 0xFFFC. The complements mask out lanes whose top bit was set from the start, such as
  // characters from 0x8000 up.
  return ((((stops - Ones) & ~stops) | ((chars - Ones * 14) & ~chars)) & Highs) != 0;
}

std::u16string Int64ToText(int64_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Adds up the digits by place: "1F" gives 1 << 4 plus 15, which is 31. Sixteen F's fill all the
// bits and come out as -1.
int64_t HexStrToInt64(std::u16string_view digits) {
  uint64_t result = 0;
  const std::size_t count = digits.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Shifting a 64-bit value by 64 or more is undefined, so the shift wraps: the first of 17
    // digits lands at shift 0, added to the last.
    const uint64_t shift = (4 * (count - 1 - i)) % 64;
    result += static_cast<uint64_t>(HexDigitValue(digits[i])) << shift;
  }
  return static_cast<int64_t>(result);
}

// Keeps sqlParams as a plain pointer that CloseToken reads in later scans, so the parameters must
// outlive the scanning. Null is allowed and gives parameter tokens no value.
TADLLexer::TADLLexer(std::u16string_view sqlScript, const TADLSQLParams* sqlParams)
    : FSQL(sqlScript), FSQLParams(sqlParams), FSQLScriptLength(static_cast<int32_t>(sqlScript.size())) {
  // A token with the blank after it mostly takes six characters or more: a
  // short statement's tokens then fit at once, where growing one by one
  // moved them several times, in a small allocation. Long scripts (a
  // document in a literal) reserve no more than a usual command.
  constexpr std::size_t MostReservedTokens = 64;
  FCurrentCommand.Tokens.reserve(std::min(sqlScript.size() / 6 + 4, MostReservedTokens));
}

TADLLexer::~TADLLexer() {
  ReleaseTokens();
  WipeWideString(FSQL, false);
}

// Tokens point to the values in FParamValues without owning them, so both are emptied together.
// GetNextCommand starts with this call: the ParamValue of a token copied out earlier must not be
// used after it.
void TADLLexer::ReleaseTokens() {
  for (TToken& token : FCurrentCommand.Tokens) WipeWideString(token.Text, false);
  FCurrentCommand.Tokens.clear();
  FCurrentCommand.NumTokens = 0;
  FParamValues.clear();
}

// Returns false for a command without tokens, which is also what a lone ';' gives, not only the
// script's end.
bool TADLLexer::GetNextCommand() {
  ReleaseTokens();
  ++FCurrentCommandNo;
  ScanCommand();
  // The first token is already the current one: GetCurrentToken reads it, while GetNextToken would
  // go on to the second.
  FCurrentCommand.CurrentTokenNo = 0;
  return FCurrentCommand.NumTokens > 0;
}

// Without a token at the current number only TokenType is reset; the caller's other fields keep
// their old contents.
bool TADLLexer::GetCurrentToken(TToken& token) const {
  const int32_t no = FCurrentCommand.CurrentTokenNo;
  if (no >= 0 && no < FCurrentCommand.NumTokens) {
    token = FCurrentCommand.Tokens[static_cast<std::size_t>(no)];
    return true;
  }
  token.TokenType = tktNone;
  return false;
}

bool TADLLexer::LookNextToken(TToken& token) const {
  const int32_t no = FCurrentCommand.CurrentTokenNo + 1;
  if (no >= 0 && no < FCurrentCommand.NumTokens) {
    token = FCurrentCommand.Tokens[static_cast<std::size_t>(no)];
    return true;
  }
  token.TokenType = tktNone;
  return false;
}

// The number moves on even when there is no next token, so it can pass the end; the range checks
// in GetCurrentToken and LookNextToken then answer false.
bool TADLLexer::GetNextToken(TToken& token) {
  const bool result = LookNextToken(token);
  ++FCurrentCommand.CurrentTokenNo;
  return result;
}

bool TADLLexer::SetCurrentTokenNo(int32_t tokenNo, TToken& token) {
  FCurrentCommand.CurrentTokenNo = tokenNo;
  return GetCurrentToken(token);
}

void TADLLexer::SetNumTokensInCurrentCommand(int32_t newNumTokens) {
  if (newNumTokens < 0) newNumTokens = 0;
  FCurrentCommand.Tokens.resize(static_cast<std::size_t>(newNumTokens));
  FCurrentCommand.NumTokens = newNumTokens;
  FCurrentCommand.CurrentTokenNo = 0;
}

// Past the end this gives a blank, which matches no operator, comment mark or closing delimiter,
// so lookahead needs no check by the caller.
char16_t TADLLexer::Next() const {
  return FCurrentPos + 1 < FSQLScriptLength ? FSQL[static_cast<std::size_t>(FCurrentPos) + 1] : u' ';
}

void TADLLexer::Advance() {
  const char16_t c = Current();
  if (c == u'\n') {
    ++line;
    column = 1;
  } else if (c != u'\r') {
    ++column;
  }
  ++FCurrentPos;
}

// Moves to the next stop or to the script's end, with the same line and column counts that
// repeated Advance calls would give.
void TADLLexer::AdvanceTo(char16_t stop) {
  const char16_t* const text = FSQL.data();
  int32_t pos = FCurrentPos;
  int32_t lineStart = -1;  // just past the last LF passed
  int32_t returns = 0;     // CRs passed since then: they count no column
  while (pos < FSQLScriptLength) {
    if (pos + 4 <= FSQLScriptLength && !MayHoldStopOrBreak(text + pos, stop)) {
      pos += 4;
      continue;
    }
    const char16_t c = text[pos];
    if (c == stop) break;
    if (c == u'\n') {
      ++line;
      lineStart = pos + 1;
      returns = 0;
    } else if (c == u'\r') {
      ++returns;
    }
    ++pos;
  }
  // With column 5 at position 10 and a stop at 16, the column becomes 11; with an LF at 12,
  // lineStart is 13 and the column is 1 + 3 = 4.
  column = (lineStart < 0 ? column + (pos - FCurrentPos) : 1 + (pos - lineStart)) - returns;
  FCurrentPos = pos;
}

// Scans up to a ';' outside parentheses or the script's end. StartToken leaves the position on the
// last character it took, and the Advance at the loop's end steps over it; branches that have
// already moved past their characters continue instead.
void TADLLexer::ScanCommand() {
  FScan = TScanState();
  column = 1;
  while (FCurrentPos < FSQLScriptLength) {
    const char16_t c = Current();
    if (IsBlank(c)) {
      CloseToken();
      FScan.Previous = c;
      Advance();
      continue;
    }
    if (c == u';') {
      // A negative depth ends the command too; FinishCommand then raises 30060.
      if (FScan.Depth <= 0) {
        FinishCommand();
        Advance();
        return;
      }
      Advance();  // inside parentheses a ';' makes nothing
      continue;
    }
    const char16_t next = Next();
    // Comment marks inside quoted strings do not get here, as StartToken reads a string whole.
    if ((c == u'-' && next == u'-') || (c == u'/' && next == u'/')) {
      SkipComment(true);
      continue;
    }
    if (c == u'/' && next == u'*') {
      SkipComment(false);
      continue;
    }
    if (StartsNewToken(c)) {
      CloseToken();
      StartToken(c);
      // An unterminated string or a final ':' can use up the script, and Current below would then
      // read beyond it.
      if (FCurrentPos >= FSQLScriptLength) break;
      // Joins pairs such as "==" and "<<". StartToken may have closed the token by now, but it is
      // still the last in the list.
      if ((c == u'<' || c == u'>' || c == u'&' || c == u'|' || c == u'=') && Next() == c) {
        Advance();
        OpenToken().Text += c;
      }
    } else if (FScan.TokenOpen) {
      if (OpenToken().TokenType == tktString) {
        AppendWordRun();
        continue;
      }
      AddToOpenToken(c);
    }
    FScan.Previous = Current();
    Advance();
  }
  FCurrentPos = FSQLScriptLength;
  FinishCommand();
}

// A comment ends the open token: "a/*x*/b" is two names.
void TADLLexer::SkipComment(bool lineComment) {
  CloseToken();
  Advance();
  Advance();
  if (lineComment) {
    while (FCurrentPos < FSQLScriptLength && Current() != u'\n') Advance();
    if (FCurrentPos < FSQLScriptLength) Advance();
    return;
  }
  while (FCurrentPos < FSQLScriptLength && !(Current() == u'*' && Next() == u'/')) Advance();
  if (FCurrentPos < FSQLScriptLength) {
    Advance();
    Advance();
  }
}

bool TADLLexer::StartsNewToken(char16_t c) const {
  if (!FScan.TokenOpen) return !IsBlank(c);
  if (SplitsAnyToken(c)) return true;
  const TTokenType type = FCurrentCommand.Tokens.back().TokenType;
  // In a number the '.' stays, so "1.5" is one token, while "a.b" makes three.
  if (c == u'.' && type != tktInt) return true;
  if (type == tktDot && !IsDigit(c)) return true;
  if (type == tktString && (c == u'+' || c == u'-')) return true;
  // A sign splits a number unless an exponent letter precedes it: "1-5" is three tokens, "1E-5"
  // one.
  return type == tktInt && (c == u'+' || c == u'-') && FScan.Previous != u'E' && FScan.Previous != u'e';
}

void TADLLexer::StartToken(char16_t c) {
  if (!FScan.Started) {
    FCurrentCommand.Tokens.clear();
    FCurrentCommand.NumTokens = 0;
    FScan.Started = true;
    FScan.Depth = 0;
  }
  TToken& token = FCurrentCommand.Tokens.emplace_back();
  token.Text.assign(1, c);
  // The place is taken before a ':' is skipped, so a parameter is located by its colon.
  token.LineNum = line;
  token.ColumnNum = column;
  token.Position = FCurrentPos;
  FCurrentCommand.NumTokens = static_cast<int32_t>(FCurrentCommand.Tokens.size());
  FScan.TokenOpen = true;
  FScan.Hex = false;

  // Blanks between ':' and what follows are dropped. For ":id" the token starts as the string
  // ":i", gets its "d" from AppendWordRun and becomes the parameter "id" in CloseToken.
  if (c == u':') {
    Advance();
    while (FCurrentPos < FSQLScriptLength && IsBlank(Current())) Advance();
    if (FCurrentPos >= FSQLScriptLength) {
      OpenToken().TokenType = tktString;
      OpenToken().Parameter = 1;
      CloseToken();
      return;
    }
    const char16_t d = Current();
    OpenToken().Text = std::u16string(u":") + d;
    if (d == u'=') {
      OpenToken().TokenType = tktAssign;
    } else {
      OpenToken().TokenType = tktString;
      OpenToken().Parameter = 1;
    }
  }

  const char16_t current = Current();
  TToken& open = OpenToken();
  switch (current) {
    case u'\'': case u'"': case u'`': case u'[':
      open.TokenType = current == u'`' ? tktBackQuotedString : current == u'[' ? tktBracketedString : tktQuotedString;
      // The opening quote is left out of the text; a parameter keeps its ':' for CloseToken to
      // strip.
      open.Text = open.Parameter == 1 ? u":" : u"";
      ScanString(current == u'[' ? u']' : current);
      CloseToken();
      return;
    case u'$':
      open.TokenType = tktInt;
      // The digits follow into an empty text, which CloseToken converts: "$1F" ends as "31".
      open.Text.clear();
      FScan.Hex = true;
      return;
    case u'!':
      open.TokenType = tktString;
      if (Next() == u'=') {
        Advance();
        open.Text = u"!=";
      } else {
        open.Text = u"!";
      }
      CloseToken();
      return;
    case u'~':
      open.TokenType = tktString;
      CloseToken();
      return;
    case u'(':
      open.TokenType = tktLeftParenthesis;
      CloseToken();
      ++FScan.Depth;
      FScan.OpenLine = line;
      FScan.OpenColumn = column;
      return;
    case u')':
      --FScan.Depth;
      FScan.CloseLine = line;
      FScan.CloseColumn = column;
      open.TokenType = tktRightParenthesis;
      CloseToken();
      return;
    case u'.':
      open.TokenType = tktDot;
      return;
    case u',':
      open.TokenType = tktComma;
      CloseToken();
      return;
    default:
      // A token after ':' has its type already. Operators get tktString here and are closed by the
      // second switch.
      if (open.TokenType == tktNone) open.TokenType = IsDigit(current) ? tktInt : tktString;
      break;
  }
  switch (current) {
    case u'-': case u'+': case u'*': case u'/': case u'=':
      CloseToken();
      break;
    case u'|':
      if (Next() == u'|') {
        Advance();
        open.Text += u'|';
      }
      CloseToken();
      break;
    case u'<':
      if (Next() == u'=' || Next() == u'>') {
        Advance();
        open.Text += Current();
      }
      CloseToken();
      break;
    case u'>':
      if (Next() == u'=') {
        Advance();
        open.Text += u'=';
      }
      CloseToken();
      break;
    default:
      break;
  }
}

// Reads a delimited string from its opening delimiter at the scan position;
// leaves the position on the closing delimiter, or at the script's end when
// there is none.
void TADLLexer::ScanString(char16_t closing) {
  FScan.StringLine = line;
  FScan.StringColumn = column;
  // Assumed until the closing delimiter is found; FinishCommand raises 30061 if it still holds.
  FScan.Unterminated = true;
  TToken& open = OpenToken();
  Advance();
  while (FCurrentPos < FSQLScriptLength) {
    // The characters up to the next delimiter go in as one run: a string
    // literal may hold a whole document's text.
    const int32_t from = FCurrentPos;
    AdvanceTo(closing);
    open.Text.append(FSQL, static_cast<std::size_t>(from), static_cast<std::size_t>(FCurrentPos - from));
    if (FCurrentPos >= FSQLScriptLength) return;
    // A doubled delimiter stands for one: 'it''s' yields it's.
    if (Next() == closing) {
      open.Text += closing;
      Advance();
      Advance();
      continue;
    }
    FScan.Unterminated = false;
    return;
  }
}

void TADLLexer::AppendWordRun() {
  const char16_t* const text = FSQL.data();
  const int32_t from = FCurrentPos;
  int32_t pos = from + 1;  // the current character belongs to the word
  while (pos < FSQLScriptLength && !EndsWord(text[pos])) ++pos;
  OpenToken().Text.append(text + from, static_cast<std::size_t>(pos - from));
  FScan.Previous = text[pos - 1];
  column += pos - from;
  FCurrentPos = pos;
}

void TADLLexer::AddToOpenToken(char16_t c) {
  TToken& open = OpenToken();
  if ((open.TokenType == tktInt || open.TokenType == tktFloat) && !IsDigit(c) && c != u'.' && !IsHexLetter(c) &&
      c != u'+' && c != u'-' && c != u'x') {
    throw EADLException(30062, msg::SInvalidNumericSymbol, {std::u16string(1, c), line, column});
  }
  if (open.TokenType == tktDot && IsDigit(c)) open.TokenType = tktInt;
  // Drops the digits read so far: "0x1F" leaves "1F" for the conversion in CloseToken.
  if (c == u'x' && open.TokenType == tktInt) {
    open.Text.clear();
    FScan.Hex = true;
    return;
  }
  open.Text += c;
}

// Settles the token's final type; a second call does nothing. Parameters are handled before the
// reserved word test, so one named like a reserved word stays a parameter, and quoted text is not
// looked up at all.
void TADLLexer::CloseToken() {
  if (!FScan.TokenOpen) return;
  FScan.TokenOpen = false;
  TToken& token = OpenToken();
  if (token.TokenType == tktInt) {
    // A number's characters are ASCII: 'e' is the only one that raises to 'E'.
    if (token.Text.find_first_of(u".Ee") != std::u16string::npos) {
      token.TokenType = tktFloat;
    }
    if (FScan.Hex) token.Text = Int64ToText(HexStrToInt64(token.Text));
  }
  if (token.Parameter == 1 &&
      (token.TokenType == tktString || token.TokenType == tktQuotedString || token.TokenType == tktBackQuotedString)) {
    token.TokenType = tktParameter;
    if (!token.Text.empty() && token.Text.front() == u':') token.Text.erase(0, 1);
    if (FSQLParams != nullptr) {
      // A name not found among the parameters still gets a value, which then stays bftUnknown.
      auto value = std::make_unique<TADLVariant>(bftUnknown);
      if (const TADLSQLParam* param = FSQLParams->GetParamByName(token.Text)) value->Assign(param, true);
      token.ParamValue = value.get();
      // The list owns the variant; its growth moves only the unique pointers, so ParamValue stays
      // valid.
      FParamValues.push_back(std::move(value));
    }
  }
  if (token.TokenType == tktString) {
    const TReservedWord word = FindReservedWord(token.Text);
    if (word != rwNone && word != rwABSOLUTE) {
      token.TokenType = tktReservedWord;
      token.ReservedWord = word;
    }
  }
}

// The checks run in this order, so "('a" reports the missing parenthesis (30059) rather than the
// unterminated string.
void TADLLexer::FinishCommand() {
  CloseToken();
  FScan.Started = false;
  if (FScan.Depth > 0) throw EADLException(30059, msg::SMissingRightParenthesis, {FScan.OpenLine, FScan.OpenColumn});
  if (FScan.Depth < 0)
    throw EADLException(30060, msg::SUnexpectedRightParenthesis, {FScan.CloseLine, FScan.CloseColumn});
  if (FScan.Unterminated) throw EADLException(30061, msg::SUnterminatedString, {FScan.StringLine, FScan.StringColumn});
}

void TADLLexer::StartSaveScript() {
  if (FSaveScript) return;
  FSaveScript = true;
  FSaveScriptStart = FCurrentPos;
  while (FSaveScriptStart < FSQLScriptLength &&
         (FSQL[static_cast<std::size_t>(FSaveScriptStart)] == u';' || IsBlank(FSQL[static_cast<std::size_t>(FSaveScriptStart)])))
    ++FSaveScriptStart;
}

void TADLLexer::StartSaveScriptAt(const TToken& token) {
  FSaveScript = true;
  FSaveScriptStart = token.Position;
}

std::u16string TADLLexer::StopSaveScript(bool getResult) {
  if (!FSaveScript) return {};
  std::u16string result;
  if (getResult) {
    const int32_t start = FSaveScriptStart;
    // The character at the position is included, and one more after a ';' or CR there. For
    // "a;\r\nb" with the position at 2 after the first command, n goes from 3 to 4 and the result
    // is "a;\r\n".
    int32_t n = FCurrentPos - start + 1;
    auto at = [&](int32_t pos) { return FSQL[static_cast<std::size_t>(pos)]; };
    if (start + n < FSQLScriptLength && at(start + n - 1) == u';') ++n;
    if (start + n < FSQLScriptLength && at(start + n - 1) == u'\r') ++n;
    if (start < FSQLScriptLength && n > 0) result = FSQL.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
  }
  FSaveScript = false;
  FSaveScriptStart = -1;
  return result;
}

bool TADLLexer::ADLIsBoooleanOperator() const {
  TToken token;
  if (!GetCurrentToken(token)) return false;
  // NOT counts only when LIKE follows. The next token is just looked at, so the current number
  // does not change.
  if (IsReservedWord(token, rwNOT)) {
    TToken next;
    return LookNextToken(next) && IsReservedWord(next, rwLIKE);
  }
  if (IsReservedWord(token, rwAND) || IsReservedWord(token, rwBETWEEN) || IsReservedWord(token, rwIN) ||
      IsReservedWord(token, rwIS) || IsReservedWord(token, rwLIKE) || IsReservedWord(token, rwOR))
    return true;
  static constexpr std::u16string_view operators[] = {u">", u"<", u"=", u"==", u"<>", u"!=", u">=", u"<="};
  for (std::u16string_view op : operators)
    if (token.Text == op) return true;
  return false;
}

}  // namespace adl
