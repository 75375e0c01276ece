// The layer rule, checked on the source tree: every product #include of a
// project header must name a file of the including file's own layer or of a
// layer below it, and a concept folder's private headers are included only
// from inside that folder. The build cannot catch an upward include (every
// target sees the project root), so this test does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each layer folder with the layers it may use directly or through another.
// Nested layers (rtl/db inside rtl) are listed before their parent so that the
// longest folder wins when a file is mapped to its layer.
struct TLayer {
  std::string Folder;
  std::set<std::string> Below;
};

const std::vector<TLayer>& Layers() {
  static const std::vector<TLayer> layers = [] {
    std::map<std::string, std::vector<std::string>> direct = {
        {"rtl", {}},
        {"rtl/db", {"rtl"}},
        {"engine/core", {"rtl/db"}},
        {"engine/crypto", {"engine/core"}},
        {"engine/expr", {"engine/crypto"}},
        {"engine/table", {"engine/expr"}},
        {"engine/storage", {"engine/table"}},
        {"engine/dataset", {"engine/storage"}},
        {"engine/sql", {"engine/dataset"}},
        {"ui", {"rtl/db"}},
        {"app/support", {"ui", "engine/dataset"}},
        {"app", {"app/support", "engine/sql"}},
    };
    std::vector<TLayer> result;
    for (const auto& [folder, uses] : direct) {
      std::set<std::string> below;
      std::vector<std::string> work(uses.begin(), uses.end());
      while (!work.empty()) {
        std::string next = work.back();
        work.pop_back();
        if (below.insert(next).second) {
          for (const auto& more : direct.at(next)) work.push_back(more);
        }
      }
      result.push_back({folder, below});
    }
    std::sort(result.begin(), result.end(),
              [](const TLayer& a, const TLayer& b) { return a.Folder.size() > b.Folder.size(); });
    return result;
  }();
  return layers;
}

// Folders whose headers are the internals of one structure or codec: only
// the listed public header may be included from outside the folder.
const std::map<std::string, std::string> kPrivateFolders = {
    {"engine/core/compress/ppm/", "engine/core/compress/ppm/compressor.h"},
};

const TLayer* LayerOf(const std::string& path) {
  for (const auto& layer : Layers()) {
    if (path.rfind(layer.Folder + "/", 0) == 0) return &layer;
  }
  return nullptr;
}

// The .h and .cpp files below the given top folders, relative to the root.
std::vector<std::string> SourceFiles(std::initializer_list<const char*> tops) {
  std::vector<std::string> files;
  const fs::path root = ADL_SOURCE_DIR;
  for (const char* top : tops) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
        files.push_back(fs::relative(entry.path(), root).generic_string());
      }
    }
  }
  return files;
}

std::vector<std::string> ProductFiles() { return SourceFiles({"rtl", "engine", "ui", "app"}); }

std::vector<std::string> ProjectIncludes(const std::string& file) {
  std::ifstream in(fs::path(ADL_SOURCE_DIR) / file);
  std::vector<std::string> result;
  std::string line;
  while (std::getline(in, line)) {
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line[hash] != '#') continue;
    const auto word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
    const auto open = line.find('"', word + 7);
    const auto close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close != std::string::npos) result.push_back(line.substr(open + 1, close - open - 1));
  }
  return result;
}

// The Qt header a line includes ("QWidget" for "#include <QWidget>"), or
// empty for any other line.
std::string QtInclude(const std::string& line) {
  const auto hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line[hash] != '#') return {};
  const auto word = line.find_first_not_of(" \t", hash + 1);
  if (word == std::string::npos || line.compare(word, 7, "include") != 0) return {};
  const auto open = line.find('<', word + 7);
  const auto close = open == std::string::npos ? open : line.find('>', open + 1);
  if (close == std::string::npos || open + 1 >= close || line[open + 1] != 'Q') return {};
  return line.substr(open + 1, close - open - 1);
}

// Qt belongs to the desktop layer and the application's forms; never to the
// engine, the runtime or the application support library.
bool QtAllowedIn(const std::string& file) {
  if (file.rfind("ui/", 0) == 0) return true;
  return file.rfind("app/", 0) == 0 && file.rfind("app/support/", 0) != 0;
}

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(fs::path(ADL_SOURCE_DIR) / file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(IncludeRules, QtStaysInTheDesktopLayerAndTheApplicationsForms) {
  for (const auto& file : ProductFiles()) {
    if (QtAllowedIn(file)) continue;
    for (const auto& line : Lines(file)) EXPECT_EQ(QtInclude(line), "") << file << " includes Qt";
  }
}

TEST(IncludeRules, TheQtCheckerFlagsSampleLines) {
  const struct {
    const char* File;
    const char* Line;
    bool Flagged;
  } kCases[] = {
      {"app/support/messages.cpp", "#include <QWidget>", true},
      {"engine/core/error/exception.h", "  #  include <QtCore/QString>", true},
      {"rtl/base/system.cpp", "#include <QString>", true},
      {"ui/forms/form.cpp", "#include <QWidget>", false},
      {"app/main_form.cpp", "#include <QWidget>", false},
      {"engine/core/error/exception.h", "#include <queue>", false},
      {"app/support/messages.cpp", "// #include <QWidget> is not a line of code", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(!QtInclude(c.Line).empty() && !QtAllowedIn(c.File), c.Flagged) << c.File << ": " << c.Line;
  }
}

TEST(IncludeRules, EveryFileBelongsToALayer) {
  for (const auto& file : ProductFiles()) {
    EXPECT_NE(LayerOf(file), nullptr) << file;
  }
}

TEST(IncludeRules, IncludesRunDownwardOnly) {
  const auto files = ProductFiles();
  ASSERT_GT(files.size(), 100u);
  for (const auto& file : files) {
    const TLayer* own = LayerOf(file);
    if (own == nullptr) continue;
    for (const auto& target : ProjectIncludes(file)) {
      const TLayer* used = LayerOf(target);
      ASSERT_NE(used, nullptr) << file << " includes \"" << target << "\", which is no product header";
      EXPECT_TRUE(used == own || own->Below.count(used->Folder) > 0)
          << file << " (" << own->Folder << ") includes " << target << " (" << used->Folder
          << "), which is not below it";
      EXPECT_TRUE(fs::exists(fs::path(ADL_SOURCE_DIR) / target)) << file << " includes missing " << target;
    }
  }
}

// Inside the SQL layer the statements build on the planner, which builds on
// the operators: the planner takes a description of the query and never a
// statement, and the operators know neither.
TEST(IncludeRules, SqlPlannerAndOperatorsIncludeNoStatement) {
  const std::map<std::string, std::vector<std::string>> above = {
      {"engine/sql/planner/", {"engine/sql/statements/", "engine/sql/processor/"}},
      {"engine/sql/operators/", {"engine/sql/statements/", "engine/sql/processor/", "engine/sql/planner/"}},
  };
  for (const auto& file : ProductFiles()) {
    for (const auto& [folder, forbidden] : above) {
      if (file.rfind(folder, 0) != 0) continue;
      for (const auto& target : ProjectIncludes(file))
        for (const auto& upper : forbidden)
          EXPECT_NE(target.rfind(upper, 0), 0u) << file << " includes " << target;
    }
  }
}

TEST(IncludeRules, PrivateHeadersStayInTheirFolder) {
  for (const auto& file : ProductFiles()) {
    for (const auto& target : ProjectIncludes(file)) {
      for (const auto& [folder, entry] : kPrivateFolders) {
        if (target.rfind(folder, 0) == 0 && target != entry) {
          EXPECT_EQ(file.rfind(folder, 0), 0u) << file << " includes the private header " << target;
        }
      }
    }
  }
}

// Tests include product headers by their full path, the shared helpers of
// tests/support as "support/...", a helper of their own folder by its bare
// name and the fuzz targets they replay as "fuzz/..."; a helper is never
// included as if it were a product header.
TEST(IncludeRules, TestsTakeHelpersFromSupportOrTheirOwnFolder) {
  const fs::path root = ADL_SOURCE_DIR;
  for (const auto& file : SourceFiles({"tests"})) {
    for (const auto& target : ProjectIncludes(file)) {
      bool product = LayerOf(target) != nullptr && fs::exists(root / target);
      bool support = target.rfind("support/", 0) == 0 && fs::exists(root / "tests" / target);
      bool local = target.find('/') == std::string::npos && fs::exists(root / fs::path(file).parent_path() / target);
      bool fuzz = target.rfind("fuzz/", 0) == 0 && fs::exists(root / target);
      EXPECT_TRUE(product || support || local || fuzz) << file << " includes \"" << target << "\"";
    }
  }
}

}  // namespace
