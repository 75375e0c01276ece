/*
 * Checks how the user's locale is chosen from the environment and how a locale is displayed. Each
 * case sets all three variables, so the machine's own settings cannot decide the result.
 */
#include "rtl/base/user_environment.h"

#include <gtest/gtest.h>

#include "support/environment_scope.h"

namespace {

using adl::test::TEnvironmentScope;

TEST(UserEnvironment, TheMessagesLocaleComesFromTheFirstVariableSet) {
  // Null and empty values both let the next variable decide, as in the fourth case, which yields
  // de_AT. An encoding after a dot or a modifier after @ is cut off, and C or POSIX yields en_US.
  const struct {
    const char* All;
    const char* Messages;
    const char* Lang;
    const char* Locale;
  } kCases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
      {nullptr, "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},
      {"en_GB.UTF-8", "fr_FR", "de_DE", "en_GB"},
      {"", "", "de_AT", "de_AT"},
      {nullptr, "C", "de_DE", "en_US"},  // the first one set says there is none
      {nullptr, nullptr, "POSIX", "en_US"},
      {nullptr, nullptr, nullptr, "en_US"},
  };
  for (const auto& c : kCases) {
    TEnvironmentScope all("LC_ALL", c.All);
    TEnvironmentScope messages("LC_MESSAGES", c.Messages);
    TEnvironmentScope lang("LANG", c.Lang);
    EXPECT_EQ(rtl::UserLocaleName(), c.Locale);
  }
}

TEST(UserEnvironment, ALocaleIsNamedInItsOwnLanguage) {
  EXPECT_EQ(rtl::LocaleDisplayName("de_DE"), u"Deutsch (Deutschland)");
  EXPECT_EQ(rtl::LocaleDisplayName("en_US"), u"English (United States)");
  EXPECT_EQ(rtl::LocaleDisplayName("fr_FR"), u"fran\u00e7ais (France)");
}

}  // namespace
