// One-entry edits of a disk table, as the program makes them, with memo
// values growing past a page and shrinking again: a rolled-back edit
// leaves the file's pages byte for byte and the rows as they were. (Commits
// refused or cut short at each write: cut_short_commit_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/engine_sql_database.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

std::string Text(int id, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) text += static_cast<char>('a' + (id + i) % 26);
  return text;
}
std::string Insert(int id, std::size_t length) {
  const std::string text = "'" + Text(id, length) + "'";
  return "INSERT INTO entry VALUES (" + std::to_string(id) + ", 'name " + std::to_string(id % 7) + "', " + text +
         ", " + text + ")";
}
std::string Update(int id, std::size_t length) {
  const std::string text = "'" + Text(id + 3, length) + "'";
  return "UPDATE entry SET name = 'renamed " + std::to_string(id) + "', note = " + text + ", wide = " + text +
         " WHERE id = " + std::to_string(id);
}

class EditUndoTest : public ::testing::Test {
protected:
  EditUndoTest() : FDatabase(true, FDir, "EDITS") {
    FDatabase.Execute("CREATE TABLE entry (id INTEGER, name VARCHAR(40), note MEMO, wide WideMemo, "
                      "PRIMARY KEY [IDX_PRIMARY] (id))");
    FDatabase.Execute("CREATE INDEX entry_name ON entry (name)");
    for (int id = 1; id <= 30; ++id) FDatabase.Execute(Insert(id, static_cast<std::size_t>(id * 97 % 700)));
  }
  std::string File() const {
    std::ifstream stream(std::filesystem::path(rtl::WideToUtf8(FDir.File("EDITS.adb"))), std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }
  // Every page of the file before, byte for byte, in the file now (which
  // may have grown for pages handed out and given back). Left out: the
  // free-space header before the pages, which counts changes; pages that
  // held nothing (type 0), taken and given back; and the table's page map
  // (type 9), which notes pages taken and given back outside the undo.
  void ExpectPagesAsBefore(const std::string& before) const {
    constexpr std::size_t FirstPage = 333;
    constexpr std::size_t PageSize = 4096;
    constexpr std::size_t TypeAt = 16;
    constexpr char Unused = 0;
    constexpr char TablePageMap = 9;
    const std::string now = File();
    ASSERT_GE(now.size(), before.size());
    for (std::size_t at = FirstPage; at + PageSize <= before.size(); at += PageSize) {
      if (before[at + TypeAt] == Unused || (before[at + TypeAt] == TablePageMap && now[at + TypeAt] == TablePageMap))
        continue;
      EXPECT_TRUE(before.compare(at, PageSize, now, at, PageSize) == 0) << "page " << (at - FirstPage) / PageSize;
    }
  }
  TSQLRows Rows() const { return FDatabase.Rows("SELECT id, name, note, wide FROM entry ORDER BY id"); }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
};

struct TEdit {
  const char* Name;
  std::string Sql;
};

const TEdit Edits[] = {
    {"insert, memos over pages", Insert(100, 9000)},
    {"insert, small memos", Insert(101, 20)},
    {"update, memos growing past a page", Update(4, 12000)},
    {"update, memos shrinking", Update(7, 3)},
    {"update, memos emptied", Update(9, 0)},
    {"delete", "DELETE FROM entry WHERE id = 5"},
};

TEST_F(EditUndoTest, ARolledBackEditLeavesEveryPageAndRow) {
  for (const TEdit& edit : Edits) {
    SCOPED_TRACE(edit.Name);
    const std::string file = File();
    const TSQLRows rows = Rows();
    FDatabase.Execute("START TRANSACTION");
    FDatabase.Execute(edit.Sql);
    ASSERT_NE(Rows(), rows);
    FDatabase.Execute("ROLLBACK");
    EXPECT_EQ(Rows(), rows);
    ExpectPagesAsBefore(file);
  }
}

}  // namespace
}  // namespace adl::test
