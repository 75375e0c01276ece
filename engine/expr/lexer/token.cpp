/*
 * Classifies tokens for the parsers by how they were written as well as by content, so equal
 * characters can count differently when bare or quoted.
 */
#include "engine/expr/lexer/token.h"

namespace adl {

bool IsReservedWord(const TToken& token, TReservedWord reservedWord) {
  return token.TokenType == tktReservedWord && (reservedWord == rwNone || token.ReservedWord == reservedWord);
}

bool IsNameToken(const TToken& token) {
  return token.TokenType == tktString || token.TokenType == tktQuotedString ||
         token.TokenType == tktBracketedString || token.TokenType == tktBackQuotedString;
}

bool IsQuotedNameToken(const TToken& token) {
  return token.TokenType == tktQuotedString || token.TokenType == tktBackQuotedString;
}

// A quoted "(" also has ( as its Text, so comparing Text alone would take a string for
// punctuation.
bool IsSymbolToken(const TToken& token, std::u16string_view symbol) {
  return token.Text == symbol && token.TokenType != tktQuotedString && token.TokenType != tktBracketedString &&
         token.TokenType != tktBackQuotedString;
}

bool IsEmptyStringToken(const TToken& token) { return token.TokenType == tktQuotedString && token.Text.empty(); }

}  // namespace adl
