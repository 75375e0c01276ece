#include "engine/expr/lexer/token_text.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/expr/lexer/lexer.h"

namespace adl {

void AppendDelimited(std::u16string_view text, char16_t open, char16_t close, std::u16string& sql) {
  sql += open;
  for (char16_t c : text) {
    sql += c;
    if (c == close) sql += c;
  }
  sql += close;
}

namespace {

// "$" and the 16 hexadecimal digits of the 64-bit value in decimal text.
void AppendHexLiteral(std::u16string_view decimal, std::u16string& sql) {
  const std::string narrow(decimal.begin(), decimal.end());
  int64_t value = 0;
  std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(value));
  sql += u'$';
  sql.append(digits, digits + 16);
}

}  // namespace

void AppendTokenSQL(const TToken& token, std::u16string& sql) {
  switch (token.TokenType) {
    case tktParameter:
      sql += u':';
      AppendDelimited(token.Text, u'`', u'`', sql);
      break;
    case tktQuotedString:
      AppendDelimited(token.Text, u'"', u'"', sql);
      break;
    case tktBackQuotedString:
      AppendDelimited(token.Text, u'`', u'`', sql);
      break;
    case tktBracketedString:
      AppendDelimited(token.Text, u'[', u']', sql);
      break;
    case tktInt:
    case tktFloat:
      // Only a hexadecimal literal of the upper half of the 64-bit range is
      // held as a negative number. As decimal it would read back as a minus
      // and a number (for the smallest, one past the 64-bit range), so it
      // goes back in hexadecimal.
      if (!token.Text.empty() && token.Text.front() == u'-') {
        AppendHexLiteral(token.Text, sql);
        break;
      }
      sql += token.Text;
      break;
    default:
      sql += token.Text;
      break;
  }
  sql += u' ';
}

void ConvertQuestionMarkParams(std::u16string_view sql, std::u16string& newSQL) {
  TADLLexer lexer(sql, nullptr);
  std::u16string result;
  int32_t counter = 0;
  while (lexer.GetNextCommand()) {
    const TSQLCommand& command = lexer.CurrentCommand();
    for (int32_t i = 0; i < command.NumTokens; ++i) {
      const TToken& token = command.Tokens[static_cast<std::size_t>(i)];
      if (token.TokenType == tktString && token.Text == u"?") {
        std::string number = std::to_string(counter++);
        result += u":ADL_MS_Param";
        result.append(number.begin(), number.end());
        result += u' ';
      } else {
        AppendTokenSQL(token, result);
      }
    }
    result += u"; ";
  }
  newSQL = counter > 0 ? std::move(result) : std::u16string(sql);
}

}  // namespace adl
