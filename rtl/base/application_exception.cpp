#include "rtl/base/application_exception.h"

#include <cstdio>
#include <utility>

namespace rtl {
namespace {

TApplicationExceptionHandler& Handler() {
  static TApplicationExceptionHandler handler;
  return handler;
}

void ReportToStandardError(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}

}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler handler) { Handler() = std::move(handler); }

void HandleApplicationException(const void* sender) noexcept {
  std::exception_ptr error = std::current_exception();
  if (!error) return;
  try {
    if (Handler()) {
      Handler()(sender, error);
      return;
    }
  } catch (...) {
    // A handler that raises itself: report its own error instead.
    error = std::current_exception();
  }
  ReportToStandardError(error);
}

}  // namespace rtl
