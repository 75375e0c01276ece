/*
 * Checks the text that EADLException builds from its code and arguments, and that a handler for
 * the runtime's base exception catches it.
 */
#include "engine/core/error/exception.h"

#include <gtest/gtest.h>

namespace {

using adl::EADLException;

TEST(EADLException, MessageEndsWithTheFiveDigitCode) {
  EXPECT_EQ(EADLException(7, u"X").Message(), u"X - Native error: 00007");
  EXPECT_EQ(EADLException(2011, u"Y").Message(), u"Y - Native error: 02011");
  EXPECT_EQ(EADLException(10104, u"Z").NativeError(), 10104);
}

TEST(EADLException, ArgumentsFormatOrFallBack) {
  EXPECT_EQ(EADLException(30001, u"A %d of %s", {3, u"x"}).Message(),
            u"A 3 of x - Native error: 30001");
  EXPECT_EQ(EADLException(30001, u"A %d", {}).Message(),
            u"A %d Arguments are invalid! - Native error: 30001");
  // Text given for %d cannot be formatted; the unformatted message is kept instead of a second
  // error being raised.
  EXPECT_EQ(EADLException(12, u"A %d", {u"text"}).Message(),
            u"A %d Arguments are invalid! - Native error: 00012");
}

TEST(EADLException, IsCaughtAsARuntimeException) {
  try {
    throw EADLException(10079, u"Cannot set stream position");
  } catch (const rtl::Exception& e) {
    // The narrow text carries the code as well.
    EXPECT_STREQ(e.what(), "Cannot set stream position - Native error: 10079");
  }
}

}  // namespace
