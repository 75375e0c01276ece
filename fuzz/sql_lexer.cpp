// The SQL lexer on any script, and the rebuilding of a script with numbered
// positional parameters: the rebuilt script reads back as the same tokens,
// with every quoted, bracketed and parameter name unchanged, so no name can
// end its quoting early and become SQL.
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/lexer/token_text.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

namespace {

struct TName {
  bool Positional;  // a bare "?", which the rebuilding numbers
  std::u16string Text;
  bool operator==(const TName&) const = default;
};

struct TScanned {
  std::size_t Count = 0;
  std::vector<TName> Names;  // of the quoted, parameter and "?" tokens
};

TScanned Scan(std::u16string_view sql) {
  TScanned result;
  adl::TADLLexer lexer(sql, nullptr);
  while (lexer.GetNextCommand()) {
    adl::TToken token;
    for (bool ok = lexer.GetCurrentToken(token); ok; ok = lexer.GetNextToken(token)) {
      ++result.Count;
      const bool question = token.TokenType == adl::tktString && token.Text == u"?";
      if (adl::IsQuotedNameToken(token) || token.TokenType == adl::tktBracketedString ||
          token.TokenType == adl::tktParameter || question)
        result.Names.push_back({question, token.Text});
    }
  }
  return result;
}

}  // namespace

int FuzzSqlLexer(const uint8_t* data, std::size_t size) {
  StartFuzzEngine();
  TFuzzInput input(data, size);
  const std::u16string sql = input.WideText();
  TScanned original;
  try {
    original = Scan(sql);
  } catch (const adl::EADLException&) {
    return 0;  // a script the lexer refuses
  }
  std::u16string converted;
  adl::ConvertQuestionMarkParams(sql, converted);
  const TScanned rebuilt = Scan(converted);
  FuzzCheck(rebuilt.Count == original.Count, "the rebuilt script has as many tokens");
  FuzzCheck(rebuilt.Names.size() == original.Names.size(), "the rebuilt script has as many names");
  int32_t counter = 0;
  for (std::size_t i = 0; i < original.Names.size(); ++i) {
    // A parameter named "?" (":?") is a name like any other; only a bare
    // "?" becomes a numbered parameter.
    TName expected = original.Names[i];
    if (expected.Positional && converted != sql) {
      const std::string number = std::to_string(counter++);
      expected = {false, u"ADL_MS_Param" + std::u16string(number.begin(), number.end())};
    }
    FuzzCheck(rebuilt.Names[i] == expected, "every name reads back unchanged");
  }
  return 0;
}

}  // namespace fuzz
