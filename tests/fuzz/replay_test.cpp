// Every fuzz target over its committed seed corpus and the reproducers of
// the findings fixed so far: a sanitizer report, an assertion or a failed
// property check aborts the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace fuzz {

// The target's name in test output.
void PrintTo(const TFuzzTarget& target, std::ostream* os) { *os << target.Name; }

}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The inputs in fuzz/<folder>/<target>/, in name order.
std::vector<fs::path> Inputs(std::string_view folder, std::string_view target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(ADL_FUZZ_DIR) / folder / target;
  if (!fs::is_directory(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::TFuzzTarget> {};

TEST_P(FuzzReplay, SeedCorpusAndReproducers) {
  const fuzz::TFuzzTarget& target = GetParam();
  const std::vector<fs::path> corpus = Inputs("corpus", target.Name);
  EXPECT_FALSE(corpus.empty()) << "no seed corpus for " << target.Name;
  for (const std::string_view folder : {"corpus", "reproducers"}) {
    for (const fs::path& file : Inputs(folder, target.Name)) {
      SCOPED_TRACE(file.string());
      const std::vector<uint8_t> bytes = ReadFile(file);
      EXPECT_EQ(target.Run(bytes.data(), bytes.size()), 0);
    }
  }
  // The empty input too, which every target must take.
  EXPECT_EQ(target.Run(nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, FuzzReplay, ::testing::ValuesIn(fuzz::FuzzTargets),
                         [](const ::testing::TestParamInfo<fuzz::TFuzzTarget>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
