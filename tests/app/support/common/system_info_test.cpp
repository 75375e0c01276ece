/*
 * Pins the user's language name and the version text under a controlled environment.
 */
#include "app/support/common/system_info.h"

#include <gtest/gtest.h>

#include "support/environment_scope.h"

namespace {

using adl::test::TEnvironmentScope;

TEST(SystemInfo, TheUsersLanguageIsNamedInItselfAndTheVersionIsThisRelease) {
  // LC_ALL and LC_MESSAGES take precedence over LANG, so both are overridden with null to let LANG
  // decide.
  TEnvironmentScope all("LC_ALL", nullptr);
  TEnvironmentScope messages("LC_MESSAGES", nullptr);
  TEnvironmentScope lang("LANG", "de_DE.UTF-8");
  EXPECT_EQ(app::support::cf_GetUserLanguage(), u"Deutsch (Deutschland)");
  EXPECT_EQ(app::support::cf_GetFileVersion(), u"2.3.0.0");
}

}  // namespace
