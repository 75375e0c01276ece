// The user's row of table Options: found by OP_Username, made for a new
// user from the template row (OP_KEY '1').
// User-interface thread only.
#pragma once

#include <string>
#include <string_view>

namespace adl {
class TADLQuery;
}

namespace app {

// "DE" for a user-interface language whose name begins "deutsch" (in any
// case), "EN" otherwise.
std::u16string LanguageCodeFor(std::u16string_view languageName);

// Opens `query` on the user's row. A new user gets a copy of the template
// row written through `tmpQuery` first: release 202, mail through the
// simple route, the language code given; the template's integers and
// Booleans are read as values, so a NULL among them gives 0 or False.
// Raises what the engine raises; `query` is left open on the user's row
// (empty when none could be made).
void OpenUserOptionsRow(adl::TADLQuery& query, adl::TADLQuery& tmpQuery, const std::u16string& userName,
                        const std::u16string& languageCode, int dbVersion);

}  // namespace app
