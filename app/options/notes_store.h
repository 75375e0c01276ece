// The notes pane's text in table Notiz. The pane keeps one row: the first
// row by NT_KEY is read and updated, and a row is inserted only into an
// empty table, so rows added by other means never multiply.
// Failures are shown in error boxes. User-interface thread only.
#pragma once

#include <string>

namespace adl {
class TADLQuery;
}

namespace app {

// The stored text into `memo`; `memo` keeps its text when the table holds
// no row or cannot be read.
void ReadNotiz(adl::TADLQuery& query, std::u16string& memo, const std::u16string& langFile);
// Stores the text: updates the first row, or inserts one into an empty
// table.
void SaveNotiz(adl::TADLQuery& query, const std::u16string& memo, const std::u16string& langFile);

}  // namespace app
