// The errors the statement parsers raise at a token: the code given, the
// message naming where in the command text the token stands.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/expr/lexer/token.h"

namespace adl {

// message takes the token's text, line and column.
[[noreturn]] inline void RaiseAtToken(int32_t code, std::u16string_view message, const TToken& token) {
  throw EADLException(code, message, {token.Text, token.LineNum, token.ColumnNum});
}

// The command ended where token, the last one read, stands.
[[noreturn]] inline void RaiseUnexpectedEnd(int32_t code, const TToken& token) {
  throw EADLException(code, msg::SUnexpectedEndOfCommand, {token.LineNum, token.ColumnNum});
}

// expected names what should have stood where token does.
[[noreturn]] inline void RaiseTokenExpected(int32_t code, std::u16string_view expected, const TToken& token) {
  throw EADLException(code, msg::STokenExpected, {expected, token.Text, token.LineNum, token.ColumnNum});
}

}  // namespace adl
