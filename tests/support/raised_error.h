// Test helpers: the engine exception an action raises.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/error/exception.h"

namespace adl::test {

template <typename Action>
EADLException RaisedBy(Action action) {
  try {
    action();
  } catch (const EADLException& e) {
    return e;
  }
  ADD_FAILURE() << "nothing raised";
  return EADLException(0, u"");
}

// The native error code an action raises.
template <typename Action>
int32_t CodeOf(Action action) {
  return RaisedBy(action).NativeError();
}

}  // namespace adl::test
