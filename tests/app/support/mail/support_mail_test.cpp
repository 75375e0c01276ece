#include "app/support/mail/support_mail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/collections/string_list.h"
#include "support/recording_shell.h"
#include "ui/shell/shell_open.h"

namespace {

using app::support::SendMailMAPI;
using app::support::SendMailOutlook;

rtl::TStringList Lines(std::initializer_list<const char16_t*> lines) {
  rtl::TStringList list;
  for (const char16_t* line : lines) list.Add(line);
  return list;
}

class SupportMailTest : public ::testing::Test {
protected:
  ui::test::RecordingShell Recorder;
};

TEST_F(SupportMailTest, BothRoutesOpenOneMailtoWithEveryRecipientLine) {
  struct Case {
    std::initializer_list<const char16_t*> Recipients;
    std::string Expected;
  };
  const Case cases[] = {
      {{u"support@example.org=Support"}, "mailto:support@example.org"},
      {{u"support@example.org"}, "mailto:support@example.org"},
      // More than two lines: none is dropped; a blank display name is none.
      {{u"a@example.org=A", u"b@example.org= ", u"c@example.org", u"d@example.org=D"},
       "mailto:a@example.org,b@example.org,c@example.org,d@example.org"},
  };
  for (const Case& c : cases) {
    const rtl::TStringList recipients = Lines(c.Recipients);
    Recorder.Opened.clear();
    EXPECT_TRUE(SendMailOutlook(u"", u"", &recipients));
    SendMailMAPI(u"", &recipients, nullptr);
    EXPECT_EQ(Recorder.Opened, (std::vector<std::string>{c.Expected, c.Expected}));
  }
}

TEST_F(SupportMailTest, SubjectAndBodyAreEncodedAndTheBodyListKeepsItsLines) {
  const rtl::TStringList recipients = Lines({u"support@example.org=Support"});
  const rtl::TStringList body = Lines({u"Version 2.3", u"x&cc=evil@example.org"});
  SendMailMAPI(u"Frage & Antwort", &recipients, &body);
  EXPECT_TRUE(SendMailOutlook(u"Frage", u"Hallo Welt", nullptr));
  EXPECT_EQ(Recorder.Opened, (std::vector<std::string>{"mailto:support@example.org?subject=Frage%20%26%20Antwort"
                                                       "&body=Version%202.3%0D%0Ax%26cc%3Devil%40example.org%0D%0A",
                                                       "mailto:?subject=Frage&body=Hallo%20Welt"}));
}

TEST_F(SupportMailTest, OnlyTheOutlookRouteTellsWhenTheDesktopRefused) {
  Recorder.Succeeds = false;
  const rtl::TStringList recipients = Lines({u"support@example.org"});
  EXPECT_FALSE(SendMailOutlook(u"", u"", &recipients));
  SendMailMAPI(u"", &recipients, nullptr);
  EXPECT_EQ(Recorder.Opened.size(), 2u);
}

}  // namespace
