// Scripts with stored functions and procedural statements, run through the
// layer's processor in a memory database: the values they leave in session
// variables, and the codes of what they refuse.
#include <gtest/gtest.h>

#include <string>

#include "support/function_session.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;

class ProceduralTest : public ::testing::Test, protected test::TFunctionSession {};

TEST_F(ProceduralTest, SessionVariablesAndAFunctionCall) {
  RunSQL(u"@total := 5");
  EXPECT_EQ(Variable(u"@total"), u"5");
  EXPECT_EQ(Evaluate(u"@total + 1"), u"6");
  EXPECT_EQ(Evaluate(u"@unset"), u"NULL");
  EXPECT_EQ(Variable(u"@unset"), u"NULL");  // made by the first read
  EXPECT_EQ(CodeOf([&] { RunSQL(u"x := 5"); }), 12055);

  RunSQL(u"CREATE FUNCTION f(a, b: INTEGER): INTEGER;\nBEGIN\n  RESULT := a + b;\nEND;");
  EXPECT_EQ(Evaluate(u"f(2, 3)"), u"5");
  EXPECT_EQ(Evaluate(u"f(@total, 10) * 2"), u"30");
}

}  // namespace
}  // namespace adl
