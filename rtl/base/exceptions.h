// The exception family everything in the system raises.
//
// rtl::Exception carries its message as UTF-16 (as the program shows it);
// what() gives the same text in UTF-8. "Catch Exception" in the system means
// catching rtl::Exception (and std::bad_alloc where memory runs out).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rtl {

class Exception : public std::exception {
public:
  explicit Exception(std::u16string message);
  ~Exception() override;

  const std::u16string& Message() const noexcept { return FMessage; }
  void SetMessage(std::u16string message);
  const char* what() const noexcept override { return FWhat.c_str(); }
  // The platform's class name of the exception, used where messages show it.
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  std::u16string FMessage;
  std::string FWhat;
};

#define RTL_DECLARE_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                               \
  public:                                                                  \
    using Base::Base;                                                      \
    const char* ClassName() const noexcept override { return #Name; }      \
  };

RTL_DECLARE_EXCEPTION(EConvertError, Exception)
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
RTL_DECLARE_EXCEPTION(EIntError, Exception)
RTL_DECLARE_EXCEPTION(ERangeError, EIntError)
RTL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError)
RTL_DECLARE_EXCEPTION(EMathError, Exception)
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
RTL_DECLARE_EXCEPTION(EOverflow, EMathError)
RTL_DECLARE_EXCEPTION(EUnderflow, EMathError)
RTL_DECLARE_EXCEPTION(EInvalidArgument, Exception)
RTL_DECLARE_EXCEPTION(EAbort, Exception)  // silent: handlers never show it

// An operating-system failure with its errno and the system's text for it.
class EOSError : public Exception {
public:
  EOSError(std::u16string message, int errorCode);
  int ErrorCode() const noexcept { return FErrorCode; }
  const char* ClassName() const noexcept override { return "EOSError"; }

private:
  int FErrorCode;
};

// The system's text for errno `errorCode` ("No such file or directory").
std::u16string SysErrorMessage(int errorCode);

// Raises EOSError for errno `errorCode`: "System Error.  Code: 2.\nNo such
// file or directory", with `context` (a file name, say) appended when given.
[[noreturn]] void RaiseLastOSError(int errorCode, const std::u16string& context = {});
// A file name as such a context names it: in double quotes.
std::u16string QuotedFileName(std::u16string_view fileName);

// The platform's standard texts of the runtime errors.
[[noreturn]] void RaiseRangeError();     // "Range check error"
[[noreturn]] void RaiseIntOverflow();    // "Integer overflow"
[[noreturn]] void RaiseDivByZero();      // "Division by zero" (integer)
[[noreturn]] void RaiseZeroDivide();     // "Floating point division by zero"
[[noreturn]] void RaiseInvalidOp();      // "Invalid floating point operation"
[[noreturn]] void RaiseFloatOverflow();  // "Floating point overflow"

}  // namespace rtl
