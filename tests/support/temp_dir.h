// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "rtl/text/code_page.h"

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rtl-test-XXXXXX").string();
    FPath = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return FPath; }
  // A name inside the directory, UTF-16 as the runtime takes it.
  std::u16string File(const std::string& name) const { return rtl::Utf8ToWide(FPath + "/" + name); }

private:
  std::string FPath;
};

// Files written and read around the runtime, as the checks' own yardstick.
inline void WriteFileBytes(const std::u16string& name, const std::string& bytes) {
  std::ofstream(rtl::WideToUtf8(name), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFileBytes(const std::u16string& name) {
  std::ifstream in(rtl::WideToUtf8(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
