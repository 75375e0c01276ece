// Saved searches: the full-text search window's conditions kept under a
// name in table Searches, one row each, keyed "SE_…". A row holds the
// conditions as the window shows them (texts as typed, dates, the positions
// chosen in the window's lists and the keys behind them), so that opening
// it sets the window up again as it was saved.
//
// Every value goes into the statements through the value writer; names
// and texts may hold anything the user typed. The routines run on the
// query they are given, raise the engine's failures and leave it closed.
#pragma once

#include <array>
#include <string>

#include "app/sql/statement.h"
#include "rtl/time/date_time.h"

namespace adl {
class TADLQuery;
}

namespace app {

// The longest name a saved search keeps.
inline constexpr std::size_t kSavedSearchNameMax = 60;

struct TSavedSearch {
  std::u16string Name;
  std::u16string CatKey;  // empty for none
  // The chosen keywords' keys and their positions in the keyword lists
  // (-1 or 0 for none).
  std::array<std::u16string, 3> KeywordKeys;
  std::array<int, 3> KeywordPositions = {-1, -1, -1};
  std::u16string KLName;
  std::u16string KLInhalt;
  std::u16string KLQuelle;
  // Day counts, 0 for an empty date field, and the comparison lists'
  // indexes beside them.
  rtl::TDateTime Date1 = 0;
  rtl::TDateTime Date2 = 0;
  int Operator1 = 0;
  int Operator2 = 0;
  std::u16string Address;
  std::u16string Mail;
  std::u16string Web;
  int Docs = 0;  // the documents choice's index
  std::u16string DocName;
  std::u16string DocDesc;

  bool operator==(const TSavedSearch&) const = default;
};

enum class TSaveSearchResult { Inserted, Updated, NameTaken };

// Saves `search` under search.Name. With a `key`, the row of that key is
// updated (its creation date kept); when that row is gone, and without a
// key, a new row is inserted under a new key, given back in `key` — unless
// another search has the name already, in which case nothing is written and
// `key` is unchanged. `today` is written as the date of the save.
TSaveSearchResult SaveSearch(adl::TADLQuery& query, const TSavedSearch& search, rtl::TDateTime today,
                             std::u16string& key);

// The row of `key` into `search`; false, leaving `search` as it was, when
// there is not exactly one such row.
bool LoadSavedSearch(adl::TADLQuery& query, const std::u16string& key, TSavedSearch& search);

// The saved searches' names (SE_Name) and keys (SE_KEY), by name.
TSQLLines SavedSearchesStatement();
void DeleteSavedSearch(adl::TADLQuery& query, const std::u16string& key);

}  // namespace app
