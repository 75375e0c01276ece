/*
 * Turns away a nil page or one with a corrupted header before a page store writes it, using the
 * error codes of the calling store.
 */
#include "engine/storage/page/page_write_check.h"

#include <cstdio>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/table/page/page.h"

namespace adl {

void CheckPageToWrite(const TADLPage* aPage, int32_t nilCode, int32_t corruptedCode, const char* managerClassName,
                      const void* manager) {
  if (aPage == nullptr) throw EADLException(nilCode, msg::SNilPointer);
  if (!aPage->IsHeaderCorrupted()) return;
  char identity[32];
  // The cast keeps the low 32 bits of the address, so 0x7F1234ABCD prints as 1234ABCD.
  std::snprintf(identity, sizeof identity, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(manager)));
  throw EADLException(corruptedCode, msg::SPageHeaderCorrupted,
                      {aPage->PageNo(), static_cast<int32_t>(aPage->StateType()), managerClassName, identity});
}

}  // namespace adl
