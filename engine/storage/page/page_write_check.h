// The check every page store makes before it writes a page: the page is
// there and its header, where the store keeps one, is intact.
#pragma once

#include <cstdint>

namespace adl {

class TADLPage;

// Raises nilCode ("Nil pointer occured") for a nil page and corruptedCode
// (the corrupted-header text with the page number, its state type, the
// manager's class name and its address in 8 hexadecimal digits) for a page
// whose header TADLPage::IsHeaderCorrupted reports.
void CheckPageToWrite(const TADLPage* aPage, int32_t nilCode, int32_t corruptedCode, const char* managerClassName,
                      const void* manager);

}  // namespace adl
