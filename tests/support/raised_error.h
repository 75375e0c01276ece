// Test helpers: the engine exception, or the dataset framework's error, an
// action raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/error/exception.h"
#include "rtl/db/dataset/db_error.h"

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

// The message of the dataset framework's error an action raises.
template <typename Action>
std::u16string DatabaseErrorOf(Action action) {
  try {
    action();
  } catch (const rtl::EDatabaseError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no database error";
  return {};
}

}  // namespace adl::test
