// The key range of a string index that holds every text a LIKE pattern with
// a literal start can match, so that a search reads that range instead of
// the whole table. The LIKE itself still tests each record: the range only
// narrows, it may hold texts the pattern refuses.
//
// Index keys are ordered by the root collator, where a text's primary
// weights (its letters and digits, case and accents aside) decide first.
// The pattern's start is used up to its first character whose every
// possible source character (itself, or for LOWER(x) / UPPER(x) every
// character the function maps onto it) weighs as that ASCII letter or digit
// at the primary level: then each matching text's primary weights begin
// with those of the start, in lower case. Its lower case form is the
// smallest such text (lower case sorts first, a longer text after its
// start); the start with its last character raised to the next primary
// weight sorts after all of them. Under UPPER, "I" ends the start: the
// dotless "ı" maps onto it but weighs as a letter of its own. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/text/like_pattern.h"

namespace adl {

struct TLikeKeyRange {
  std::u16string Lower;  // the first key of the range, included
  std::u16string Upper;  // the key the range ends before; empty: no end
};

// The range for `pattern` (escape: its escape character, if any) over a
// column whose characters are read as textCase maps them, the start cut to
// maxLength characters (the column's size: no longer text is stored);
// nullopt when the pattern's start gives no bound.
std::optional<TLikeKeyRange> LikeKeyRange(std::u16string_view pattern, std::optional<char16_t> escape,
                                          TLikeTextCase textCase, std::size_t maxLength);

}  // namespace adl
