// A message lookup reads and parses the whole language file every time (no
// cache, so an edited file counts at once). Start-up looks up some dozens of
// texts, so one lookup should stay well under a millisecond on a language
// file of the program's size: 164 messages and the sections of twelve forms
// (the main window with some 200 components, the others some 40 each).
#include <benchmark/benchmark.h>

#include <string>

#include "app/support/language/language_file.h"
#include "rtl/file/file_system.h"
#include "rtl/file/file_text.h"
#include "rtl/file/temp_file.h"
#include "rtl/text/number_text.h"

namespace {

std::u16string LanguageFileText(bool messagesLast) {
  std::u16string messages = u"[MESSAGES]\r\n";
  for (int i = 0; i < 164; ++i) {
    const std::u16string id = i == 82 ? u"MsgErrorOpenDB" : i == 163 ? u"MsgWQUseSearch" : u"MsgText" + rtl::IntToStr(i);
    messages += id + u"=The text of message " + rtl::IntToStr(i) + u", as long as most messages are\r\n";
  }
  std::u16string forms;
  const char16_t* const kForms[] = {u"fMainWQT", u"fWQT", u"fDOWQT", u"fSU", u"fNewCat", u"fFTS",
                                    u"fFTSSaved", u"fDownload", u"fOptWQT", u"fAboutWQT", u"fBrowser", u"fUpdateWQT"};
  for (const char16_t* form : kForms) {
    forms += u"\r\n[" + std::u16string(form) + u"]\r\nKind=11\r\nCaption=Window caption\r\nHINT=\r\n";
    const int components = std::u16string_view(form) == u"fMainWQT" ? 200 : 40;
    for (int c = 0; c < components; ++c) {
      forms += u"\r\n[" + std::u16string(form) + u".sComponent" + rtl::IntToStr(c) + u"]\r\n";
      if (c % 5 == 0) {
        forms += u"Kind=8\r\nCaption=Choice\r\nHINT=Pick one of these\r\nItemCount=3\r\n"
                 u"Item1=First choice\r\nItem2=Second choice\r\nItem3=Third choice\r\n";
      } else {
        forms += u"Kind=1\r\nCaption=Caption of the control\r\nHINT=What the control is for, in a sentence\r\n";
      }
    }
  }
  return u"; TalvoWQ language file: English\r\n\r\n" + (messagesLast ? forms + u"\r\n" + messages : messages + forms);
}

// Arguments: where MESSAGES stands (0 first, 1 after the form sections) and
// the encoding (rtl::TTextEncoding).
void BM_GetLangMessage(benchmark::State& state) {
  const std::u16string file = rtl::CreateTempFile();
  const std::u16string text = LanguageFileText(state.range(0) == 1);
  const auto encoding = rtl::TTextEncoding(state.range(1));
  rtl::WriteTextFile(file, text, encoding);
  for (auto _ : state) {
    std::u16string message = app::support::GetLangMessage(u"MsgWQUseSearch", file, false);
    if (message.empty()) state.SkipWithError("message not found");
    benchmark::DoNotOptimize(message);
  }
  state.counters["file_bytes"] = double(rtl::EncodeText(text, encoding).size());
  rtl::DeleteFile(file);
}
BENCHMARK(BM_GetLangMessage)
    ->ArgsProduct({{0, 1}, {rtl::teUtf8, rtl::teUtf16LE, rtl::teAnsi}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
