// Printing a page: the print template of the program folder
// ("Templates/Template_Print.html") is copied to "Print/Print.html", its four
// placeholders are filled in, and the page is shown in the print preview,
// from which the user prints it. The lists of the main window and the record
// sheets of the dialogs all print this way; each brings its texts and its
// table.
//
// The template is HTML read as lines. Its placeholders are found in the
// order title, heading, date, table, each in a line at or below the line of
// the one before and at most one in a line; a placeholder out of that order
// stays in the page, and so do the ones after it. Title, heading and date
// go in as text (escaped); the table is HTML.
#pragma once

#include <functional>
#include <string>

#include "app/options/options_record.h"

namespace rtl {
class TStrings;
}

namespace app {

inline constexpr std::u16string_view kPrintTemplate = u"Templates/Template_Print.html";
inline constexpr std::u16string_view kPrintFolder = u"Print";
inline constexpr std::u16string_view kPrintPage = u"Print/Print.html";

struct TPrintPlaceholders {
  std::u16string Title;
  std::u16string Header;
  std::u16string Date;
  std::u16string Table;
};

// Fills the placeholders into the lines as described above.
void FillPrintTemplate(rtl::TStrings& lines, const TPrintPlaceholders& texts);

// The date line: the prefix, a blank and the current date and time as the
// program writes them.
std::u16string PrintDateText(const std::u16string& prefix);

// Prints one page with the texts (the table is made by `makeTable` once the
// page is being filled) and shows it in the preview until the user closes
// it. A template that cannot be copied, an empty template and any failure
// while filling or showing are reported in an error box naming
// `functionName`; no preview is shown then.
void PrintPage(const TrcOptions& options, const std::u16string& functionName, const TPrintPlaceholders& texts,
               const std::function<std::u16string()>& makeTable);

}  // namespace app
