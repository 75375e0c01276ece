// Random statements against SQLite (support/sql_random_differential.h), seed
// by seed, each seed in a child process watched by the test: a statement
// that does not return within the time limit is a hang. Every failing case
// is printed shrunk, ready to become a row of a test. A normal run takes a
// fixed set of seeds; ADL_SOAK=1 takes many more; ADL_SQL_SEED=N (or N-M)
// replays one seed (or a range) whatever else is set.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "support/engine_sql_database.h"
#include "support/soak.h"
#include "support/sql_random_differential.h"
#include "support/temp_dir.h"

namespace adl::test::random_sql {
namespace {

constexpr int StatementLimitSeconds = 30;

// The figures of a run, summed over seeds.
struct TFigures {
  int Seeds = 0, Statements = 0, Same = 0, SQLiteRefused = 0, Hangs = 0;
  std::map<std::string, int> Failures;  // by verdict and code
  std::vector<std::string> Reports;
  std::set<std::string> Shrunk;  // verdicts one case of which was shrunk

  // A replay (ADL_SQL_SEED) prints each failing case as it comes.
  void Report(const std::string& text) {
    if (std::getenv("ADL_SQL_SEED") != nullptr) std::printf("%s\n", text.c_str()), std::fflush(stdout);
    Reports.push_back(text);
  }
};

// The child's messages: a tag letter, the length, a newline, the text.
void Send(int fd, char tag, const std::string& text) {
  const std::string message = std::string(1, tag) + std::to_string(text.size()) + "\n" + text;
  for (std::size_t done = 0; done < message.size();) {
    const ssize_t written = write(fd, message.data() + done, message.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The child's work: every statement of the seed on the memory and the disk
// database. Tags: 'S' a statement (or a shrinking try) starts, 'V' a
// verdict (its name and code), 'R' a failing case, shrunk when its verdict
// is a wrong answer or an error whose code none shrunk before had (Shrunk,
// the parent's as it forked).
int RunSeed(uint32_t seed, int statements, const std::string& folder, int fd, std::set<std::string> shrunk) {
  TCaseGenerator generator(seed);
  generator.Tables();
  TEngineSide memory(false, folder), disk(true, folder);
  for (int i = 0; i < statements; ++i) {
    const TCase c = generator.Next();
    for (TEngineSide* engine : {&memory, &disk}) {
      Send(fd, 'S', std::to_string(i));
      const TComparison comparison = Compare(c, *engine);
      std::string verdict = VerdictName(comparison.Verdict);
      if (comparison.Engine.Failed) verdict += " " + std::to_string(comparison.Engine.Code);
      Send(fd, 'V', verdict);
      if (comparison.Verdict == TVerdict::Same) continue;
      if (comparison.Verdict == TVerdict::SQLiteRefused) {
        Send(fd, 'R', "seed " + std::to_string(seed) + " statement " + std::to_string(i) + " " + comparison.SQLite.Message + "\n" +
                          c.Text(true));
        break;
      }
      if (comparison.Verdict == TVerdict::DialectLimit) continue;
      const std::string where = "seed " + std::to_string(seed) + " statement " + std::to_string(i);
      // Wrong answers differ from one another more than errors of one code.
      if (comparison.Verdict != TVerdict::WrongAnswer && !shrunk.insert(verdict).second) {
        Send(fd, 'R', where + ": " + verdict + "\n  engine: " + c.Text(false));
        continue;
      }
      Send(fd, 'C', verdict);
      const TCase small = Shrink(c, comparison, *engine, [&] { Send(fd, 'S', std::to_string(i)); });
      Send(fd, 'R', where + ", shrunk: " +
                        Describe(small, Compare(small, *engine), engine->Disk()));
    }
  }
  return 0;
}

// Runs one seed in a child; a message resets the watch.
void WatchSeed(uint32_t seed, int statements, const TempDir& folder, TFigures& figures) {
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipes[0]);
    int code = 1;
    try {
      code = RunSeed(seed, statements, folder.Path(), pipes[1], figures.Shrunk);
    } catch (...) {
    }
    _exit(code);
  }
  close(pipes[1]);
  ++figures.Seeds;
  std::string buffer, statement;
  bool hung = false;
  for (;;) {
    pollfd input{pipes[0], POLLIN, 0};
    if (poll(&input, 1, StatementLimitSeconds * 1000) <= 0) {
      hung = true;
      break;
    }
    char chunk[4096];
    const ssize_t got = read(pipes[0], chunk, sizeof chunk);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t newline; (newline = buffer.find('\n')) != std::string::npos;) {
      const std::size_t length = std::stoul(buffer.substr(1, newline - 1));
      if (buffer.size() < newline + 1 + length) break;
      const char tag = buffer[0];
      const std::string text = buffer.substr(newline + 1, length);
      buffer.erase(0, newline + 1 + length);
      if (tag == 'S') {
        if (text != statement) ++figures.Statements;
        statement = text;
      } else if (tag == 'V') {
        if (text == "same")
          ++figures.Same;
        else if (text == "refused by SQLite")
          ++figures.SQLiteRefused;
        else
          ++figures.Failures[text];
      } else if (tag == 'C') {
        figures.Shrunk.insert(text);
      } else {
        figures.Report(text);
      }
    }
  }
  if (hung) {
    kill(child, SIGKILL);
    ++figures.Hangs;
    // The statement the child was running, made again without running it.
    TCaseGenerator generator(seed);
    generator.Tables();
    TCase c;
    for (int i = 0; i <= std::stoi(statement.empty() ? "0" : statement); ++i) c = generator.Next();
    figures.Report("seed " + std::to_string(seed) + " statement " + statement + " hangs:\n  engine: " + c.Text(false));
  }
  close(pipes[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!hung && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
    figures.Report("seed " + std::to_string(seed) + " statement " + statement + ": the child ended abnormally");
}

TEST(RandomSQLDifferential, SeededStatementsGiveSQLitesAnswers) {
  uint32_t first = 1, last = SoakSize(8u, 1000u);
  const int statements = SoakSize(30, 100);
  if (const char* replay = std::getenv("ADL_SQL_SEED"); replay != nullptr && *replay != '\0') {
    const std::string range = replay;
    const std::size_t dash = range.find('-');
    first = static_cast<uint32_t>(std::stoul(range.substr(0, dash)));
    last = dash == std::string::npos ? first : static_cast<uint32_t>(std::stoul(range.substr(dash + 1)));
  }
  TempDir folder;
  TFigures figures;
  // Long runs print their figures as they go.
  auto summarise = [&] {
    std::string summary = "seeds " + std::to_string(figures.Seeds) + ", statements " + std::to_string(figures.Statements) +
                          ", runs (memory and disk) same " + std::to_string(figures.Same) + ", refused by SQLite " +
                          std::to_string(figures.SQLiteRefused) + ", hangs " + std::to_string(figures.Hangs);
    for (const auto& [verdict, count] : figures.Failures) summary += ", " + verdict + ": " + std::to_string(count);
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
  };
  for (uint32_t seed = first; seed <= last; ++seed) {
    WatchSeed(seed, statements, folder, figures);
    if (seed % 50 == 0) summarise();
  }
  summarise();
  for (const std::string& report : figures.Reports) ADD_FAILURE() << report;
  EXPECT_EQ(figures.Hangs, 0);
  EXPECT_EQ(figures.SQLiteRefused, 0) << "the generator wrote a statement SQLite does not take";
  for (const auto& [verdict, count] : figures.Failures)
    EXPECT_EQ(verdict.rfind("dialect limit", 0), 0u) << count << " × " << verdict;
}

// Seed 18755, statement 8: TOP with a start over a join, ordered by a text
// column that has an index. SQLite 3.40.1 answers this one statement's
// LIMIT 1 OFFSET 1 with a row its own unlimited order puts third, so the
// engine's answer is held against that unlimited order instead.
TEST(RandomSQLDifferential, TopWithAStartTakesTheOrderedRowsItNames) {
  const std::vector<std::string> tables = {
      "CREATE TABLE t1 (id INTEGER, k INTEGER, n INTEGER, s $TEXT)",
      "INSERT INTO t1 VALUES (3, 1, 4, 'abc')",
      "INSERT INTO t1 VALUES (2, 3, NULL, 'x y')",
      "CREATE TABLE t2 (id INTEGER, k INTEGER, n INTEGER, s $TEXT)",
      "CREATE UNIQUE INDEX t2_u ON t2 (id)",
      "CREATE INDEX t2_s ON t2 (s)",
      "INSERT INTO t2 VALUES (6, 2, -2, 'x y')",
      "INSERT INTO t2 VALUES (7, NULL, 5, '\xC3\xA4" "B9')"};
  const std::string from = " t2.s FROM t1 LEFT JOIN t2 a8 ON t1.id = a8.id, t2 ORDER BY 1 DESC";
  TSQLDifferential sqlite;
  TempDir folder;
  for (const bool disk : {false, true}) {
    SCOPED_TRACE(disk ? "disk" : "memory");
    TEngineSQLDatabase engine(disk, folder, disk ? "TOPSTART_DISK" : "TOPSTART");
    for (const std::string& sql : tables) {
      const auto in = [&sql](const std::string& textType) {
        const std::size_t at = sql.find("$TEXT");
        return at == std::string::npos ? sql : std::string(sql).replace(at, 5, textType);
      };
      sqlite.Execute(in(dialect::TextType().SQLite));
      engine.Execute(in(dialect::TextType().Engine));
    }
    const TSQLRows ordered = sqlite.Rows("SELECT" + from);
    ASSERT_EQ(ordered.size(), 4u);
    TADLQuery query(nullptr);
    engine.Place(query);
    query.SQL().SetText(rtl::Utf8ToWide("SELECT TOP 1, 2" + from));
    query.Open();
    EXPECT_EQ(Utf8Rows(query), TSQLRows{ordered[1]});
    sqlite.Execute("DROP TABLE t1; DROP TABLE t2;");
  }
}

}  // namespace
}  // namespace adl::test::random_sql
