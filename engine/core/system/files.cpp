/*
 * Locates temporary files and tests for existing ones, with both pointer variants passing through
 * one shared test.
 */
#include "engine/core/system/files.h"

#include "rtl/text/code_page.h"
#include "rtl/file/file_system.h"
#include "rtl/file/temp_file.h"

namespace adl {

const std::u16string& ADLTempPath() {
  static const std::u16string path = rtl::TempDirectory();
  return path;
}

std::u16string ADLGetTempFileName() { return rtl::CreateTempFile(ADLTempPath(), u"ADL"); }

bool ADLFileExists(std::string_view fileName, std::u16string_view fileNameUnicode) {
  if (!fileNameUnicode.empty()) return rtl::FileExists(fileNameUnicode);
  return !fileName.empty() && rtl::FileExists(rtl::AnsiToWide(fileName));
}

// The null test must come first, because building a string view from a null pointer is undefined.
bool ADLFileExistsA(const char* name) { return name != nullptr && ADLFileExists(name, {}); }

bool ADLFileExistsW(const char16_t* name) { return name != nullptr && ADLFileExists({}, name); }

}  // namespace adl
