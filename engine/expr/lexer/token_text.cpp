#include "engine/expr/lexer/token_text.h"

#include "engine/expr/lexer/lexer.h"

namespace adl {

namespace {

void AppendDelimited(std::u16string_view text, char16_t open, char16_t close, std::u16string& sql) {
  sql += open;
  for (char16_t c : text) {
    sql += c;
    if (c == close) sql += c;
  }
  sql += close;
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
