#include "app/print/print_page.h"

#include <algorithm>
#include <string_view>

#include "app/print/browser_form.h"
#include "app/print/html_table.h"
#include "app/support/common/file_operations.h"
#include "app/support/language/language_file.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/file_system.h"
#include "rtl/time/date_time.h"
#include "rtl/time/date_time_text.h"
#include "ui/application/application.h"

namespace app {
namespace {

constexpr std::u16string_view kPlaceholders[] = {u"###@@@title", u"###@@@header", u"###@@@date", u"###@@@table"};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The first place of `what` in `line`, letters compared without their case.
size_t FindIgnoringCase(std::u16string_view line, std::u16string_view what) {
  const auto at = std::search(line.begin(), line.end(), what.begin(), what.end(),
                              [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); });
  return at == line.end() ? std::u16string_view::npos : size_t(at - line.begin());
}

}  // namespace

void FillPrintTemplate(rtl::TStrings& lines, const TPrintPlaceholders& texts) {
  const std::u16string values[] = {HtmlText(texts.Title), HtmlText(texts.Header), HtmlText(texts.Date), texts.Table};
  size_t next = 0;
  for (int i = 0; i < lines.Count() && next < std::size(kPlaceholders); ++i) {
    std::u16string line = lines.Strings(i);
    const std::u16string_view placeholder = kPlaceholders[next];
    // Found as written, replaced where it first stands in any letter case.
    if (line.find(placeholder) == std::u16string::npos) continue;
    line.replace(FindIgnoringCase(line, placeholder), placeholder.size(), values[next]);
    lines.SetStrings(i, line);
    ++next;
  }
}

std::u16string PrintDateText(const std::u16string& prefix) {
  return prefix + u" " + rtl::DateTimeToStr(rtl::Now(), adl::EngineFormatSettings());
}

void PrintPage(const TrcOptions& options, const std::u16string& functionName, const TPrintPlaceholders& texts,
               const std::function<std::u16string()>& makeTable) {
  const auto message = [&](const char16_t* id) { return support::GetLangMessage(id, options.sLangFile, false); };
  const std::u16string templateFile = options.sPath + std::u16string(kPrintTemplate);
  const std::u16string page = options.sPath + std::u16string(kPrintPage);
  if (rtl::FileExists(page)) support::cf_DeleteFiles(page);
  if (!support::cf_CopyFiles(templateFile, page, false)) {
    support::MsgErrorFunc(functionName, message(u"MsgErrorPrint"), 0);
    return;
  }
  // The page is built in a list of its own rather than in the main window's
  // hidden print memo, whose lines re-read the whole widget text at every
  // access: a long list would make that slow.
  rtl::TStringList lines;
  ui::TApplication& application = *ui::Application();
  const ui::TCursor saved = application.ScreenCursor();
  try {
    lines.LoadFromFile(page);
    if (lines.Count() == 0) {
      support::MsgErrorFunc(functionName, message(u"MsgErrorPrintTemplate"), 0);
      return;
    }
    application.SetScreenCursor(ui::crHourGlass);
    rtl::Finally(
        [&] {
          TPrintPlaceholders filled = texts;
          filled.Table = makeTable();
          FillPrintTemplate(lines, filled);
          lines.SaveToFile(page);
        },
        [&] { application.SetScreenCursor(saved); });
    lines.Clear();
    ShowPrintPreview(page, options);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(functionName, message(u"MsgErrorPrintData") + u" \r\n" + e.Message(), 0);
  }
}

}  // namespace app
