// EDatabaseError and DatabaseError: how the dataset framework reports misuse
// of datasets, fields, definitions and parameters. The raising component's
// name, when it has one, is put in front of the message ("Table1: ...").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(EDatabaseError, Exception)

class TComponent;

// `component` is the component the error concerns, if any.
[[noreturn]] void DatabaseError(std::u16string_view message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::u16string_view format, std::initializer_list<FormatArg> args,
                                   const TComponent* component = nullptr);

}  // namespace rtl
