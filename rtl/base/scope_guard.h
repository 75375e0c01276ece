// Cleanup that runs however a piece of work ends.
//
// Finally(work, cleanup) runs `work`, then `cleanup` whether `work` returned
// or raised; OnFailure(work, rollback) runs `rollback` only when `work`
// raised. Either way the exception of `work` travels on unchanged, and the
// result of `work` is returned.
//
// These are calls rather than a destructor-based guard on purpose: cleanups
// here often notify listeners or close files and so may raise themselves.
// A cleanup that raises replaces the exception of `work` (as a hand-written
// catch-and-rethrow would), where a raising destructor during unwinding
// would end the program.
#pragma once

#include <type_traits>
#include <utility>

namespace rtl {

template <class Work, class Rollback>
std::invoke_result_t<Work&> OnFailure(Work&& work, Rollback&& rollback) {
  try {
    return work();
  } catch (...) {
    rollback();
    throw;
  }
}

template <class Work, class Cleanup>
std::invoke_result_t<Work&> Finally(Work&& work, Cleanup&& cleanup) {
  if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
    OnFailure(work, cleanup);
    cleanup();
  } else {
    std::invoke_result_t<Work&> result = OnFailure(work, cleanup);
    cleanup();
    return result;
  }
}

}  // namespace rtl
