#include "rtl/component/persistent.h"

#include "rtl/base/exceptions.h"
#include "rtl/text/format.h"

namespace rtl {

TPersistent::~TPersistent() = default;

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(Format(u"Cannot assign a %s to a %s", {ClassName(), dest.ClassName()}));
}

}  // namespace rtl
