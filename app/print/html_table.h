// The HTML tables of the printed pages: lists and record sheets alike are one
// table of a head row and body rows, written line by line in a fixed layout
// (each line ended by CR LF, the closing tags run together so that the
// template's line goes on after them).
//
// Every text goes into the page as text: HtmlText escapes the characters
// that would start markup or end an attribute, and turns line breaks into
// <br>. Only the fixed indent markup of tree rows is taken as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// "&", "<", ">", '"' and "'" as character references; CR LF, LF and CR each
// as "<br>".
std::u16string HtmlText(std::u16string_view text);

class THtmlTable {
public:
  // The texts of the head cells.
  explicit THtmlTable(std::vector<std::u16string> heads);

  // A row of one cell per text.
  void AddRow(const std::vector<std::u16string>& cells);
  // A row of one cell: `markup` (trusted, written as it is) before the text.
  void AddMarkedRow(std::u16string_view markup, std::u16string_view text);
  int RowCount() const { return FRowCount; }

  // The head (only with a row), the rows, and "  </tbody></table>" without
  // a line break after it.
  std::u16string Text() const;

private:
  // A row of cells given as HTML.
  void AppendRow(const std::vector<std::u16string>& cells);

  std::vector<std::u16string> FHeads;
  std::u16string FRows;
  int FRowCount = 0;
};

}  // namespace app
