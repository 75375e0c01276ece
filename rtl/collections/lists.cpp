/*
 * Throws the errors of the list templates, which thus need no formatting code in their header.
 */
#include "rtl/collections/lists.h"

#include "rtl/text/format.h"

namespace rtl {

void RaiseListIndexError(int index) {
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

void RaiseListDuplicateError() { throw EListError(u"List does not allow duplicates"); }

}  // namespace rtl
