/*
 * Checks document copies on real files in a temporary folder: how copy names are formed, how an
 * import picks its target, and which paths a delete accepts. The name rules are tested first as
 * plain string functions, and the import test then meets the same rules on disk. The import and
 * delete tests act on one folder step by step, so later steps depend on what earlier ones left.
 * Both compare the complete set of names under Documents, so that a stray or lost file shows.
 */
#include "app/documents/document_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "rtl/text/code_page.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using app::DeleteDocumentCopy;
using app::ImportDocumentCopy;

// The word Documents is appended directly, so programPath must end in a separator. A link is
// listed by its own name even when its target is missing, and the set makes the directory's order
// irrelevant.
std::set<std::string> DocumentNames(const std::string& programPath) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(programPath + "Documents")) names.insert(entry.path().filename().string());
  return names;
}

TEST(DocumentFiles, CopyNamesChangeTheFileNameOnly) {
  const struct {
    const char16_t* Path;
    const char16_t* FileName;
    const char16_t* BaseName;
    const char16_t* NextName;
  } cases[] = {
      {u"/x/a.txt", u"a.txt", u"a", u"a_1.txt"},
      {u"a_1.TXT", u"a_1.TXT", u"a_1", u"a_1_1.TXT"},
      {u"/x/README", u"README", u"README", u"README_1"},
      {u"/x/dir.txt/a", u"a", u"a", u"a_1"},
      {u"/x/dir.txt/a.txt", u"a.txt", u"a", u"a_1.txt"},
      {u"/x/archive.tar.gz", u"archive.tar.gz", u"archive.tar", u"archive.tar_1.gz"},
      {u"/x/.profile", u".profile", u".profile", u".profile_1"},
  };
  // The suffix goes before the last dot of the file name, or at the end when there is no
  // extension. A leading dot starts no extension, so .profile becomes .profile_1. An existing
  // suffix is not counted up: a_1.TXT gives a_1_1.TXT.
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Path));
    EXPECT_EQ(app::DocumentFileName(c.Path), c.FileName);
    EXPECT_EQ(app::DocumentBaseName(c.FileName), c.BaseName);
    EXPECT_EQ(app::NextDocumentCopyName(c.FileName), c.NextName);
  }
}

TEST(DocumentFiles, AnImportTakesTheFirstFreeNameAndReplacesNothing) {
  TempDir dir;
  // The program folder's own path holds ".txt": only the file name changes.
  const std::string program = dir.Path() + "/prog.txt/";
  const std::u16string programPath = rtl::Utf8ToWide(program);
  fs::create_directories(dir.Path() + "/dir.txt");
  WriteFileBytes(dir.File("dir.txt/a.txt"), "dropped");
  WriteFileBytes(dir.File("README"), "readme");

  // The folder is made on the first import.
  auto first = ImportDocumentCopy(programPath, dir.File("dir.txt/a.txt"));
  ASSERT_TRUE(first.Copied);
  EXPECT_EQ(first.Target, programPath + u"Documents/a.txt");
  // A differing file of the name keeps its bytes.
  WriteFileBytes(first.Target, "someone else's");
  EXPECT_EQ(ImportDocumentCopy(programPath, dir.File("dir.txt/a.txt")).Target, programPath + u"Documents/a_1.txt");
  // Both a.txt and a_1.txt are taken now. The next name is formed from the last one tried, so the
  // third copy is a_1_1.txt and not a_2.txt.
  EXPECT_EQ(ImportDocumentCopy(programPath, dir.File("dir.txt/a.txt")).Target, programPath + u"Documents/a_1_1.txt");
  EXPECT_EQ(ReadFileBytes(first.Target), "someone else's");
  EXPECT_EQ(ReadFileBytes(programPath + u"Documents/a_1_1.txt"), "dropped");

  EXPECT_TRUE(ImportDocumentCopy(programPath, dir.File("README")).Copied);
  EXPECT_EQ(ImportDocumentCopy(programPath, dir.File("README")).Target, programPath + u"Documents/README_1");

  // A dangling link holds its name too.
  fs::create_symlink(dir.Path() + "/nowhere", program + "Documents/b.txt");
  WriteFileBytes(dir.File("b.txt"), "b");
  EXPECT_EQ(ImportDocumentCopy(programPath, dir.File("b.txt")).Target, programPath + u"Documents/b_1.txt");
  // The exists call follows links, so this would be true had the import written through b.txt to
  // the link's target.
  EXPECT_FALSE(fs::exists(dir.Path() + "/nowhere"));

  // What cannot be copied leaves nothing behind.
  for (const std::u16string& source : {dir.File("missing.txt"), dir.File("dir.txt"), dir.File(""), dir.File("..")}) {
    SCOPED_TRACE(rtl::WideToUtf8(source));
    EXPECT_FALSE(ImportDocumentCopy(programPath, source).Copied);
  }
  EXPECT_EQ(DocumentNames(program), (std::set<std::string>{"a.txt", "a_1.txt", "a_1_1.txt", "README", "README_1",
                                                           "b.txt", "b_1.txt"}));
}

TEST(DocumentFiles, ADeleteRemovesOneRegularFileOfTheFolderOnly) {
  TempDir dir;
  const std::string program = dir.Path() + "/";
  const std::u16string programPath = rtl::Utf8ToWide(program);
  fs::create_directories(program + "Documents/sub");
  for (const char* name : {"Documents/a.txt", "Documents/b.txt", "Documents/sub/c.txt", "outside.txt"})
    WriteFileBytes(dir.File(name), name);
  fs::create_symlink(program + "outside.txt", program + "Documents/link.txt");
  // One link lies in the folder and points out of it, the other lies outside and points in.
  // Neither may be deleted.
  fs::create_symlink(program + "Documents/b.txt", program + "inner-link.txt");

  const struct {
    const char* Path;
    bool Deleted;
  } cases[] = {
      {"Documents/*", false},
      {"Documents/*.txt", false},
      {"Documents/?.txt", false},
      {"Documents/../outside.txt", false},
      {"outside.txt", false},
      {"Documents/link.txt", false},
      {"inner-link.txt", false},
      {"Documents/sub/c.txt", false},
      {"Documents/sub", false},
      {"Documents/missing.txt", false},
      {"Documents/", false},
      {"Documents/..", false},
      {"Documents/sub/../a.txt", true},
  };
  // The rows share one folder and the only successful delete comes last, so a.txt and b.txt are
  // still there for the wildcard rows to hit if a pattern were expanded.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(DeleteDocumentCopy(programPath, dir.File(c.Path)), c.Deleted);
  }
  EXPECT_FALSE(DeleteDocumentCopy(programPath, u"a.txt"));
  EXPECT_FALSE(DeleteDocumentCopy(programPath, u""));

  EXPECT_EQ(DocumentNames(program), (std::set<std::string>{"b.txt", "link.txt", "sub"}));
  EXPECT_EQ(ReadFileBytes(dir.File("outside.txt")), "outside.txt");
  EXPECT_EQ(ReadFileBytes(dir.File("Documents/sub/c.txt")), "Documents/sub/c.txt");
  EXPECT_TRUE(DeleteDocumentCopy(programPath, dir.File("Documents/b.txt")));
  EXPECT_EQ(DocumentNames(program), (std::set<std::string>{"link.txt", "sub"}));
}

}  // namespace
