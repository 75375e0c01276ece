// The stored-function script parser: turns the text of a CREATE FUNCTION or
// CREATE PROCEDURE statement into a TADLStoredFunction, and parses the
// argument list of a call of a stored function met inside another
// statement.
//
//   CREATE FUNCTION|PROCEDURE name [( declarations )] [: type [(size)]] ;
//   [VAR declarations ;]
//   BEGIN statement ; ... END ;
//   declarations: name {, name} : type [(size)] [= default], groups split by
//   "," or ";"
//
// A definition spans several lexer commands (each ";" outside parentheses
// ends one). Definition errors are returned as a message, never raised, and
// leave nothing behind; the call-argument parse raises. Nothing here takes
// the catalogue's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace adl {

class TADLBaseSession;
class TADLExpressions;
class TADLLexer;
class TADLStoredFunction;
struct TToken;

// Parses a whole script (a lexer of its own); nullptr with errorMessage set
// when it is no valid definition.
std::unique_ptr<TADLStoredFunction> ParseFunctionScript(TADLBaseSession* session, std::u16string_view sqlScript,
                                                        std::u16string& errorMessage);
// The script's head and VAR section alone: a function with its parameters
// and result but no statements, all a call's arguments are parsed against.
// The body is neither parsed nor checked, so the functions it calls are not
// looked at.
std::unique_ptr<TADLStoredFunction> ParseFunctionHead(TADLBaseSession* session, std::u16string_view sqlScript,
                                                      std::u16string& errorMessage);

// With alreadyAtCreate the lexer stands on the FUNCTION or PROCEDURE word of
// a running script, just after CREATE; sqlScript receives the statement's
// text from its CREATE through the body's END. Otherwise the lexer is not
// positioned yet and starts at CREATE. The lexer is left on the body's END.
std::unique_ptr<TADLStoredFunction> ParseFunctionDefinition(bool alreadyAtCreate, TADLBaseSession* session,
                                                            TADLLexer& lexer, TToken& token,
                                                            std::u16string& sqlScript,
                                                            std::u16string& errorMessage);

// The arguments of a call of function, the current token standing on its
// name; parentFunction is the function whose variables they may read.
// nullptr without arguments; the lexer is left after the call. 12091,
// 12096, 12098 for a broken list, 12119 for too many arguments, 12097 for a
// left-out parameter without default.
std::unique_ptr<TADLExpressions> ParseCallArguments(TADLBaseSession* session, TADLLexer& lexer,
                                                    const TADLStoredFunction& function, TToken& token,
                                                    TADLStoredFunction* parentFunction);

}  // namespace adl
