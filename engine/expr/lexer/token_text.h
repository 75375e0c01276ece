// Writing tokens back as SQL text: the form in which a script is rebuilt
// from its tokens (positional parameters, view statements).
#pragma once

#include <string>
#include <string_view>

#include "engine/expr/lexer/token.h"

namespace adl {

// Appends the token as SQL followed by one blank: quoted strings in double
// quotes, back-quoted names in back quotes, bracketed names in brackets
// (the closing delimiter doubled inside each, so a name can never end its
// quoting early), parameters as ':' and the back-quoted name, others as
// their text.
void AppendTokenSQL(const TToken& token, std::u16string& sql);

// Appends text between open and close, each close inside it doubled: the
// form the lexer reads back as exactly that text in one token.
void AppendDelimited(std::u16string_view text, char16_t open, char16_t close, std::u16string& sql);

// Turns positional "?" parameters into named ones (":ADL_MS_Param0", ...),
// rebuilding the script from its tokens, each command followed by "; ". The
// script comes back unchanged when it has no "?" token.
void ConvertQuestionMarkParams(std::u16string_view sql, std::u16string& newSQL);

}  // namespace adl
