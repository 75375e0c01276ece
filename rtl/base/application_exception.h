// The application's exception handler: where an exception goes that must not
// leave the code that caught it (an event handler inside a scan, a
// destructor). The desktop layer installs the handler that shows it; until
// one is installed the message is written to standard error, so that nothing
// is swallowed silently. Installing is done once at start-up, before other
// threads run; calling is thread-safe.
#pragma once

#include <exception>
#include <functional>

namespace rtl {

// `sender` is the object that caught the exception (may be nullptr).
using TApplicationExceptionHandler = std::function<void(const void* sender, std::exception_ptr error)>;

// Replaces the handler; an empty one restores the standard-error report.
void SetApplicationExceptionHandler(TApplicationExceptionHandler handler);

// Hands the exception being handled (inside a catch block) to the handler.
// Never raises.
void HandleApplicationException(const void* sender) noexcept;

}  // namespace rtl
