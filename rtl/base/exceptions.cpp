/*
 * Builds the exception texts and keeps a UTF-8 copy beside the UTF-16 message, so that what() can
 * hand out a pointer without converting anything. The Raise functions leave only by throwing; the
 * operating-system one joins the error number, the system's text and an optional context line.
 */
#include "rtl/base/exceptions.h"

#include <cstring>

#include "rtl/text/code_page.h"

namespace rtl {

// FWhat is converted from FMessage, since the parameter is already moved from by then; this needs
// FMessage to stay declared before FWhat.
Exception::Exception(std::u16string message)
    : FMessage(std::move(message)), FWhat(WideToUtf8(FMessage)) {}

Exception::~Exception() = default;

// A pointer taken earlier from what() must not be used after this.
void Exception::SetMessage(std::u16string message) {
  FMessage = std::move(message);
  FWhat = WideToUtf8(FMessage);
}

EOSError::EOSError(std::u16string message, int errorCode)
    : Exception(std::move(message)), FErrorCode(errorCode) {}

std::u16string SysErrorMessage(int errorCode) {
  char buffer[256];
  return Utf8ToWide(strerror_r(errorCode, buffer, sizeof buffer));  // GNU form: thread-safe
}

std::u16string QuotedFileName(std::u16string_view fileName) { return u"\"" + std::u16string(fileName) + u"\""; }

void RaiseLastOSError(int errorCode, const std::u16string& context) {
  std::u16string text = u"System Error.  Code: " + Utf8ToWide(std::to_string(errorCode)) +
                        u".\n" + SysErrorMessage(errorCode);
  if (!context.empty()) text += u"\n" + context;
  throw EOSError(std::move(text), errorCode);
}

void RaiseRangeError() { throw ERangeError(u"Range check error"); }
void RaiseIntOverflow() { throw EIntOverflow(u"Integer overflow"); }
void RaiseDivByZero() { throw EDivByZero(u"Division by zero"); }
void RaiseZeroDivide() { throw EZeroDivide(u"Floating point division by zero"); }
void RaiseInvalidOp() { throw EInvalidOp(u"Invalid floating point operation"); }
void RaiseFloatOverflow() { throw EOverflow(u"Floating point overflow"); }

}  // namespace rtl
