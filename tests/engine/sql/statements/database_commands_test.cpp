// CREATE and DROP DATABASE: what the parsers take, databases made and
// removed in a temporary folder and in memory, and the files the statements
// refuse to touch: one that is there already (CREATE), one that is no
// database of this engine or is in use (DROP).
#include "engine/sql/statements/database_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/dataset/database/database.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_registry.h"
#include "support/parsed_statement.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using test::ParseStatement;
using test::RaisedBy;

void RunSQL(const std::u16string& sql) {
  TADLLocalSQLProcessor processor(nullptr, false);
  processor.PrepareStatement(sql);
  processor.ExecuteQuery();
}

TEST(DatabaseStatements, WhatTheParsersTake) {
  auto create = ParseStatement(u"CREATE DATABASE FILE 'x.db' PAGESIZE 8192 MAXSESSIONSCOUNT 10 ANY");
  auto& created = static_cast<TADLDatabaseManagement&>(*create);
  EXPECT_FALSE(created.InMemory());
  EXPECT_EQ(created.DatabaseFileName(), "x.db");
  EXPECT_EQ(created.DatabaseNameGiven(), "x.db");
  EXPECT_EQ(created.PageSize(), 8192);
  EXPECT_EQ(created.MaxSessionsCount(), 10);

  auto big = ParseStatement(u"CREATE DATABASE FILE x PAGESIZE big");
  EXPECT_EQ(static_cast<TADLDatabaseManagement&>(*big).PageSize(), 0);
  for (const char16_t* sql : {u"CREATE DATABASE MEMORY m", u"DROP DATABASE MEMORY m"}) {
    auto memory = ParseStatement(sql);
    EXPECT_TRUE(static_cast<TADLDatabaseManagement&>(*memory).InMemory());
    EXPECT_EQ(static_cast<TADLDatabaseManagement&>(*memory).DatabaseNameGiven(), "m");
  }

  struct TCase {
    const char16_t* Sql;
    int32_t Code;
  };
  for (const TCase& c : {TCase{u"CREATE DATABASE", 11748}, {u"CREATE DATABASE ,", 11749},
                         {u"CREATE DATABASE FILE", 30161}, {u"CREATE DATABASE MEMORY", 30161},
                         {u"CREATE DATABASE MEMORY ,", 11750}, {u"CREATE DATABASE FILE ,", 11755},
                         {u"DROP DATABASE", 11752}, {u"DROP DATABASE ,", 11753}, {u"DROP DATABASE FILE", 30161},
                         {u"DROP DATABASE MEMORY ,", 11754}, {u"DROP DATABASE FILE ,", 11758},
                         {u"DROP DATABASE x", 11757}})
    EXPECT_EQ(CodeOf([&] { ParseStatement(c.Sql); }), c.Code) << rtl::WideToUtf8(c.Sql);
  EXPECT_EQ(RaisedBy([&] { ParseStatement(u"CREATE DATABASE x"); }).Message(),
            u"Token 'MEMORY' expected, but 'x' found at line 1, column 17 - Native error: 11756");
}

TEST(DatabaseStatements, FilesAreMadeAndDeleted) {
  TempDir dir;
  const std::u16string file = dir.File("a.adb");
  RunSQL(u"CREATE DATABASE FILE '" + file + u"' PAGESIZE 8192 MAXSESSIONSCOUNT 10");
  ASSERT_TRUE(std::filesystem::exists(rtl::WideToUtf8(file)));
  {
    TADLDatabase database(nullptr);
    database.SetDatabaseName("A");
    database.SetDatabaseFileName(file);
    database.Open();
    EXPECT_EQ(database.Options().PageSize(), 8192u);
    EXPECT_EQ(database.Options().MaxSessionCount(), 10u);
    // In use: refused, and the file stays.
    EXPECT_EQ(RaisedBy([&] { RunSQL(u"DROP DATABASE FILE '" + file + u"'"); }).NativeError(), 11744);
    database.Close();
  }
  // Created once only: an existing file is never overwritten.
  const auto size = std::filesystem::file_size(rtl::WideToUtf8(file));
  EXPECT_EQ(RaisedBy([&] { RunSQL(u"CREATE DATABASE FILE '" + file + u"'"); }).Message(),
            u"Error - database file '" + file + u"' already exists - Native error: 11751");
  EXPECT_EQ(std::filesystem::file_size(rtl::WideToUtf8(file)), size);

  RunSQL(u"DROP DATABASE FILE '" + file + u"'");
  EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(file)));
}

// Whatever file name reaches a query, only a database of this engine goes.
TEST(DatabaseStatements, OtherFilesAreNeitherOverwrittenNorDeleted) {
  TempDir dir;
  const std::u16string plain = dir.File("notes.txt");
  WriteFileBytes(plain, "keep me");
  const std::u16string roundabout = dir.File("../" + std::filesystem::path(dir.Path()).filename().string() + "/notes.txt");
  for (const std::u16string& name : {plain, roundabout}) {
    EXPECT_EQ(CodeOf([&] { RunSQL(u"DROP DATABASE FILE '" + name + u"'"); }), 11747);
    EXPECT_EQ(CodeOf([&] { RunSQL(u"CREATE DATABASE FILE '" + name + u"'"); }), 11751);
  }
  const std::u16string link = dir.File("link.adb");
  std::filesystem::create_symlink(rtl::WideToUtf8(plain), rtl::WideToUtf8(link));
  EXPECT_EQ(CodeOf([&] { RunSQL(u"DROP DATABASE FILE '" + link + u"'"); }), 11747);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"CREATE DATABASE FILE '" + link + u"'"); }), 11751);
  EXPECT_EQ(ReadFileBytes(plain), "keep me");
  // A folder is no database file either: it stays, whatever is said.
  try {
    RunSQL(u"DROP DATABASE FILE '" + rtl::Utf8ToWide(dir.Path()) + u"'");
  } catch (const rtl::Exception&) {
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));
}

TEST(DatabaseStatements, MemoryDatabasesComeAndGo) {
  RunSQL(u"CREATE DATABASE MEMORY SQLMEM");
  EXPECT_NE(FindDatabaseData(true, false, "SQLMEM", u""), nullptr);
  EXPECT_EQ(CodeOf([&] { RunSQL(u"CREATE DATABASE MEMORY SQLMEM"); }), 20092);
  RunSQL(u"DROP DATABASE MEMORY SQLMEM");
  EXPECT_EQ(FindDatabaseData(true, false, "SQLMEM", u""), nullptr);
}

}  // namespace
}  // namespace adl
