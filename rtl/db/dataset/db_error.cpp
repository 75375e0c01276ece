#include "rtl/db/dataset/db_error.h"

#include "rtl/component/component.h"

namespace rtl {

void DatabaseError(std::u16string_view message, const TComponent* component) {
  if (component == nullptr || component->Name().empty()) throw EDatabaseError(std::u16string(message));
  throw EDatabaseError(Format(u"%s: %s", {component->Name(), message}));
}

void DatabaseErrorFmt(std::u16string_view format, std::initializer_list<FormatArg> args,
                      const TComponent* component) {
  DatabaseError(Format(format, args), component);
}

}  // namespace rtl
