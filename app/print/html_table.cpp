#include "app/print/html_table.h"

#include <utility>

namespace app {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

// One line of cells: "<tag>" + cell + "</tag>" for each, after the indent.
std::u16string CellLine(std::u16string_view tag, const std::vector<std::u16string>& cells) {
  std::u16string line = u"      ";
  for (const std::u16string& cell : cells) {
    line.append(u"<").append(tag).append(u">");
    line.append(cell);
    line.append(u"</").append(tag).append(u">");
  }
  return line.append(kLineEnd);
}

std::vector<std::u16string> Escaped(const std::vector<std::u16string>& texts) {
  std::vector<std::u16string> cells;
  cells.reserve(texts.size());
  for (const std::u16string& text : texts) cells.push_back(HtmlText(text));
  return cells;
}

}  // namespace

std::u16string HtmlText(std::u16string_view text) {
  std::u16string html;
  html.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    switch (const char16_t c = text[i]) {
      case u'&': html += u"&amp;"; break;
      case u'<': html += u"&lt;"; break;
      case u'>': html += u"&gt;"; break;
      case u'"': html += u"&quot;"; break;
      case u'\'': html += u"&#39;"; break;
      case u'\r':
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        html += u"<br>";
        break;
      case u'\n': html += u"<br>"; break;
      default: html += c;
    }
  }
  return html;
}

THtmlTable::THtmlTable(std::vector<std::u16string> heads) : FHeads(Escaped(heads)) {}

void THtmlTable::AddRow(const std::vector<std::u16string>& cells) { AppendRow(Escaped(cells)); }

void THtmlTable::AddMarkedRow(std::u16string_view markup, std::u16string_view text) {
  AppendRow({std::u16string(markup) + HtmlText(text)});
}

void THtmlTable::AppendRow(const std::vector<std::u16string>& cells) {
  FRows.append(u"    <tr>").append(kLineEnd);
  FRows.append(CellLine(u"td", cells));
  FRows.append(u"    </tr>").append(kLineEnd);
  ++FRowCount;
}

std::u16string THtmlTable::Text() const {
  std::u16string text;
  if (FRowCount > 0) {
    text.append(u"<table border=\"0\">").append(kLineEnd);
    text.append(u"  <thead>").append(kLineEnd);
    text.append(u"    <tr>").append(kLineEnd);
    text.append(CellLine(u"th", FHeads));
    text.append(u"    </tr>").append(kLineEnd);
    text.append(u"  </thead>").append(kLineEnd);
    text.append(u"  <tbody>").append(kLineEnd);
    text.append(FRows);
  }
  return text.append(u"  </tbody></table>");
}

}  // namespace app
