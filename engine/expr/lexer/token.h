// The tokens of the SQL lexer (lexer/lexer.h) and the tests the parsers make
// on them.
//
// TTokenType's ordinals are fixed (messages name a type by TokenTypeNames).
// A TToken is copied by value to callers; its ParamValue belongs to the
// lexer that made it and lives until the lexer moves to the next command.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/text/reserved_words.h"

namespace adl {

class TADLVariant;

enum TTokenType : uint8_t {
  tktNone,
  tktString,            // a bare word or operator
  tktQuotedString,      // text in single or double quotes
  tktBracketedString,   // text in square brackets
  tktInt,
  tktFloat,
  tktReservedWord,
  tktParameter,         // a colon and a name
  tktLeftParenthesis,
  tktRightParenthesis,
  tktComma,
  tktDot,
  tktBackQuotedString,  // text in back quotes
  tktAssign             // ":="
};

inline constexpr std::array<std::u16string_view, 14> TokenTypeNames = {
    u"tktNone",     u"tktString",          u"tktQuotedString",     u"tktBracketedString", u"tktInt",
    u"tktFloat",    u"tktReservedWord",    u"tktParameter",        u"tktLeftParenthesis", u"tktRightParenthesis",
    u"tktComma",    u"tktDot",             u"tktBackQuotedString", u"tktAssign"};

struct TToken {
  TTokenType TokenType = tktNone;
  uint8_t Parameter = 0;  // 1 when written with a leading ':' (not ":=")
  TReservedWord ReservedWord = rwNone;
  // Strings: the content without delimiters, doubled delimiters made single;
  // parameters: the name; hexadecimal literals: the value in decimal; other
  // tokens: the characters as written.
  std::u16string Text;
  // Parameter tokens of a lexer with a parameter list; owned by the lexer.
  TADLVariant* ParamValue = nullptr;
  int32_t LineNum = 0;  // 1-based position of the first character
  int32_t ColumnNum = 0;
  int32_t Position = 0;  // offset of the first character in the script
};

// A reserved-word token of that word; any reserved word for rwNone.
bool IsReservedWord(const TToken& token, TReservedWord reservedWord);
// A token that can name an object: a bare word or any quoted form.
bool IsNameToken(const TToken& token);
bool IsQuotedNameToken(const TToken& token);
// Token.Text is exactly `symbol` and was not written quoted or bracketed.
bool IsSymbolToken(const TToken& token, std::u16string_view symbol);
bool IsEmptyStringToken(const TToken& token);

}  // namespace adl
