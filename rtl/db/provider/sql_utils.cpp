#include "rtl/db/provider/sql_utils.h"

#include <cstddef>
#include <string>
#include <vector>

#include "rtl/db/dataset/data_set.h"
#include "rtl/text/text_case.h"

namespace rtl {
namespace {

enum class TSQLTokenKind { Word, Name, Literal, Number, Symbol };

struct TSQLToken {
  TSQLTokenKind Kind;
  std::u16string Text;  // a word upper-cased in Upper; names without quotes
  std::u16string Upper;
  int Depth;            // parentheses around the token
};

bool IsSQLWordChar(char16_t c) {
  return c == u'_' || c == u'$' || c == u'#' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
         (c >= u'A' && c <= u'Z') || c >= 0x80;
}

// Text up to the closing character; a doubled closing character stands for
// itself.
std::size_t ScanQuotedSQLText(std::u16string_view sql, std::size_t i, char16_t closing, std::u16string& text) {
  for (++i; i < sql.size(); ++i) {
    if (sql[i] != closing) {
      text += sql[i];
      continue;
    }
    if (i + 1 < sql.size() && sql[i + 1] == closing) {
      text += closing;
      ++i;
      continue;
    }
    return i + 1;
  }
  return i;
}

std::vector<TSQLToken> TokenizeSQL(std::u16string_view sql) {
  std::vector<TSQLToken> tokens;
  int depth = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char16_t c = sql[i];
    if (c <= u' ') {
      ++i;
    } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
      while (i < sql.size() && sql[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
      const std::size_t end = sql.find(u"*/", i + 2);
      i = end == std::u16string_view::npos ? sql.size() : end + 2;
    } else if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
      std::u16string text;
      i = ScanQuotedSQLText(sql, i, c == u'[' ? u']' : c, text);
      // Double quotes name an object in the dialects a provider writes.
      tokens.push_back({c == u'\'' ? TSQLTokenKind::Literal : TSQLTokenKind::Name, text, {}, depth});
    } else if (IsSQLWordChar(c)) {
      const std::size_t start = i;
      while (i < sql.size() && IsSQLWordChar(sql[i])) ++i;
      std::u16string text(sql.substr(start, i - start));
      const bool number = c >= u'0' && c <= u'9';
      tokens.push_back({number ? TSQLTokenKind::Number : TSQLTokenKind::Word, text, number ? text : WideUpperCase(text), depth});
    } else {
      if (c == u')') --depth;
      tokens.push_back({TSQLTokenKind::Symbol, std::u16string(1, c), std::u16string(1, c), depth});
      if (c == u'(') ++depth;
      ++i;
    }
  }
  return tokens;
}

bool IsSQLWord(const std::vector<TSQLToken>& tokens, std::size_t i, std::u16string_view upper) {
  return i < tokens.size() && tokens[i].Kind == TSQLTokenKind::Word && tokens[i].Upper == upper;
}

bool IsSQLSymbol(const std::vector<TSQLToken>& tokens, std::size_t i, char16_t symbol) {
  return i < tokens.size() && tokens[i].Kind == TSQLTokenKind::Symbol && tokens[i].Text[0] == symbol;
}

bool IsSQLNamePart(const std::vector<TSQLToken>& tokens, std::size_t i) {
  return i < tokens.size() && (tokens[i].Kind == TSQLTokenKind::Word || tokens[i].Kind == TSQLTokenKind::Name);
}

// A possibly qualified name from i on; i moves past it. '' when none.
std::u16string ReadSQLName(const std::vector<TSQLToken>& tokens, std::size_t& i, std::u16string* lastPart = nullptr) {
  if (!IsSQLNamePart(tokens, i)) return {};
  std::u16string name = tokens[i].Text;
  std::u16string last = name;
  ++i;
  while (IsSQLSymbol(tokens, i, u'.') && IsSQLNamePart(tokens, i + 1)) {
    last = tokens[i + 1].Text;
    name += u"." + last;
    i += 2;
  }
  if (lastPart != nullptr) *lastPart = last;
  return name;
}

// Words that end a FROM clause's single table.
bool EndsSQLFromClause(const TSQLToken& token) {
  static const std::vector<std::u16string_view> words = {u"WHERE",  u"ORDER",     u"GROUP", u"HAVING", u"UNION",
                                                         u"EXCEPT", u"INTERSECT", u"LIMIT", u"TOP",    u"FOR"};
  if (token.Kind == TSQLTokenKind::Symbol) return token.Text == u";";
  if (token.Kind != TSQLTokenKind::Word) return false;
  for (std::u16string_view word : words)
    if (token.Upper == word) return true;
  return false;
}

bool StartsSQLJoin(const TSQLToken& token) {
  static const std::vector<std::u16string_view> words = {u"JOIN",  u"INNER", u"LEFT",    u"RIGHT",
                                                         u"FULL",  u"CROSS", u"NATURAL", u"OUTER"};
  if (token.Kind != TSQLTokenKind::Word) return false;
  for (std::u16string_view word : words)
    if (token.Upper == word) return true;
  return false;
}

std::u16string SQLFromClauseTable(const std::vector<TSQLToken>& tokens) {
  std::size_t i = 0;
  while (i < tokens.size() && !(tokens[i].Depth == 0 && IsSQLWord(tokens, i, u"FROM"))) ++i;
  if (i == tokens.size()) return {};
  ++i;
  std::u16string name = ReadSQLName(tokens, i);
  if (name.empty()) return {};
  // An alias, with or without AS.
  if (IsSQLWord(tokens, i, u"AS")) ++i;
  if (IsSQLNamePart(tokens, i) && !EndsSQLFromClause(tokens[i]) && !StartsSQLJoin(tokens[i])) ++i;
  if (i == tokens.size() || EndsSQLFromClause(tokens[i])) return name;
  return {};
}

}  // namespace

std::u16string GetTableNameFromSQL(std::u16string_view sql) {
  const std::vector<TSQLToken> tokens = TokenizeSQL(sql);
  std::size_t i = 1;
  if (IsSQLWord(tokens, 0, u"SELECT")) return SQLFromClauseTable(tokens);
  if (IsSQLWord(tokens, 0, u"INSERT") || IsSQLWord(tokens, 0, u"DELETE")) {
    if (IsSQLWord(tokens, 1, u"INTO") || IsSQLWord(tokens, 1, u"FROM")) ++i;
    return ReadSQLName(tokens, i);
  }
  if (IsSQLWord(tokens, 0, u"UPDATE")) return ReadSQLName(tokens, i);
  return {};
}

std::unique_ptr<TIndexDef> GetIndexForOrderBy(std::u16string_view sql, TDataSet* dataSet) {
  const std::vector<TSQLToken> tokens = TokenizeSQL(sql);
  std::size_t i = tokens.size();
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k)
    if (tokens[k].Depth == 0 && IsSQLWord(tokens, k, u"ORDER") && IsSQLWord(tokens, k + 1, u"BY")) i = k + 2;
  if (i >= tokens.size()) return nullptr;
  std::u16string fields, descFields;
  for (;;) {
    std::u16string field;
    if (i < tokens.size() && tokens[i].Kind == TSQLTokenKind::Number) {
      const int position = std::stoi(std::string(tokens[i].Text.begin(), tokens[i].Text.end()));
      if (dataSet == nullptr || position < 1 || position > dataSet->Fields()->Count()) return nullptr;
      field = dataSet->Fields()->Fields(position - 1)->FieldName();
      ++i;
    } else if (ReadSQLName(tokens, i, &field).empty()) {
      return nullptr;
    }
    // An expression (a call, arithmetic) has no index.
    if (i < tokens.size() && tokens[i].Kind == TSQLTokenKind::Symbol && tokens[i].Text != u"," && tokens[i].Text != u";")
      return nullptr;
    const bool descending = IsSQLWord(tokens, i, u"DESC");
    if (descending || IsSQLWord(tokens, i, u"ASC")) ++i;
    fields += (fields.empty() ? u"" : u";") + field;
    if (descending) descFields += (descFields.empty() ? u"" : u";") + field;
    if (!IsSQLSymbol(tokens, i, u',')) break;
    ++i;
  }
  auto index = std::make_unique<TIndexDef>();
  index->SetFields(fields);
  index->SetDescFields(descFields);
  return index;
}

}  // namespace rtl
