// The user's column layout of a data-bound grid, kept between runs in the
// grid-layout file: an ini file with one section per grid, named after the
// grid component, and a read-only standard section beside it (the grid's
// name followed by "Std"), in the same keys:
//
//   ColCount      number of columns saved
//   ColName<i>    name of column i (the column component's own name)
//   ColWidth<i>   width of column i in pixels
//   ColPos<i>     display position of column i
//   ColSorted     index of the sorted column; absent when none is sorted
//   ColAsc        1 ascending, 0 descending; absent with ColSorted
//
// Columns are identified by their index in the grid's collection. Every
// change goes to the file at once. A blank path is refused with false;
// failures of the file or of the grid raise.
#pragma once

#include <string>

namespace ui {
class TNextDBGrid6;
}

namespace app::support {

// Replaces the grid's section by its current layout; false for a blank
// path or a grid without columns (the section is erased all the same).
bool SaveGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName);

// Applies the grid's saved layout, or with `standard` its standard one;
// false, and the grid unchanged, when the section is missing or holds no
// columns. Raises for a column count beyond the grid's columns (before any
// change) and for a name that is not a valid, free component name; the
// grid's update bracket is closed on every path.
bool LoadGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName, bool standard);

// Erases the grid's own section (the standard one stays); false only for a
// blank path.
bool DeleteGridLayout(ui::TNextDBGrid6& grid, const std::u16string& fileName);

}  // namespace app::support
