// The full-text search's WHERE condition, built line by line from the
// search window's choices, and the documents join it needs.
//
// Every condition joins the previous one through its own line " AND ". Free
// texts count only when not blank after trimming and are written as quoted
// literals (sql_values.h); the name and the document fields match without
// regard to case, the other texts through the engine's LIKE as typed. A
// date is written in the engine's short date format, so the engine reads
// back the very day it was given.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/time/date_time.h"

namespace app {

// The date comparisons in list order; index 0 is the blank "no condition".
inline constexpr std::array<std::u16string_view, 6> kDateOperators = {u" ", u"<", u"<=", u"=", u">=", u">"};

// The documents choice.
enum TDocsChoice { dcAny = 0, dcWithDocs = 1, dcWithoutDocs = 2 };

struct TFullTextSearch {
  std::u16string Name;
  std::u16string Source;
  std::u16string Content;
  std::u16string CatKey;  // empty for none
  // The chosen keywords' keys; empty for none.
  std::array<std::u16string, 3> KeywordKeys;
  std::u16string Address;
  std::u16string Mail;
  std::u16string Web;
  // Day counts (0 for no date) and indexes into kDateOperators.
  rtl::TDateTime Date1 = 0;
  int Operator1 = 0;
  rtl::TDateTime Date2 = 0;
  int Operator2 = 0;
  int Docs = dcAny;
  std::u16string DocName;
  std::u16string DocDesc;
};

struct TFullTextConditions {
  std::vector<std::u16string> Lines;
  std::u16string DocJoin;  // empty when no document field is searched
};

// The join the document conditions need.
inline constexpr std::u16string_view kFullTextDocJoin = u"INNER JOIN Documents d ON d.KL_KEY = k.KL_KEY ";

// Raises rtl::Exception for an operator index outside the list.
TFullTextConditions BuildFullTextConditions(const TFullTextSearch& search);

}  // namespace app
