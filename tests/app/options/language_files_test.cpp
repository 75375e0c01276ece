// The shipped language files: every message id the program's sources look
// up has a text in both, as laid out in a program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "app/support/language/language_file.h"
#include "rtl/text/code_page.h"
#include "support/program_folder.h"

namespace app {
namespace {

// Walks the folder app beside ADL_DATA_DIR with its subfolders and gathers the ids from the text
// of the files, so a newly used id is tested without being listed here.
std::set<std::string> MessageIdsInSources() {
  std::set<std::string> ids;
  // Group 1 is the id without its quotes: u"MsgAppUpd" yields MsgAppUpd. The raw string needs the
  // delimiter re because the pattern itself contains )" and would otherwise end there.
  const std::regex literal(R"re(u?"(Msg[A-Za-z0-9]+)")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ADL_DATA_DIR) + "/../app")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) ids.insert((*it)[1]);
  }
  return ids;
}

TEST(LanguageFiles, HoldEveryMessageTheProgramLooksUp) {
  const test::ProgramFolder folder(false);
  const std::set<std::string> ids = MessageIdsInSources();
  // An empty set would let the loops below pass without a single lookup.
  ASSERT_FALSE(ids.empty());
  for (const char* language : {"DE", "EN"}) {
    const std::u16string file = folder.Path() + u"/Lang/TalvoWQ_" + rtl::Utf8ToWide(language) + u".lng";
    for (const std::string& id : ids)
      EXPECT_FALSE(support::GetLangMessage(rtl::Utf8ToWide(id), file, false).empty()) << language << " " << id;
  }
  // Presence alone would not notice one language's texts shipped under both names, so one id must
  // differ between the files.
  EXPECT_NE(support::GetLangMessage(u"MsgErrorNotizSave", folder.Path() + u"/Lang/TalvoWQ_DE.lng", false),
            support::GetLangMessage(u"MsgErrorNotizSave", folder.Path() + u"/Lang/TalvoWQ_EN.lng", false));
}

}  // namespace
}  // namespace app
