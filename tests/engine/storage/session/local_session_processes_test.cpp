// Local sessions of several processes on one database file: four helper
// processes doing random work (inserts, updates by key, deletes, counter
// transactions that commit or roll back, autoincrement keys, scans in key
// order, reopening, DDL); what they report adds up to the file's content,
// no read showed a state older than one seen before, and the file is
// consistent. Then the same with one writer killed in the middle of its
// work: its session slot and locks are given back, and the file is
// consistent or its damaged table is restored by a repair with every record
// of the completed changes.
//
// ADL_WORKLOAD_OPERATIONS sets the operations per process (120, or 5000
// under ADL_SOAK), ADL_WORKLOAD_SEED the seed.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "support/helper_process.h"
#include "support/soak.h"
#include "support/temp_dir.h"
#include "support/workload_maintenance.h"

namespace adl {
namespace {

using namespace test::workload;
using test::THelperProcess;

int32_t Setting(const char* name, int32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

// What the processes reported: the model the file must hold.
struct TModel {
  std::map<int32_t, int32_t> Items;
  std::vector<int32_t> Counters = std::vector<int32_t>(CounterCount, 0);
  std::map<int32_t, int32_t> TicketsByOwner;

  void Apply(int32_t process, const std::string& line) {
    std::istringstream in(line);
    char kind = 0;
    int32_t a = 0, b = 0;
    in >> kind >> a >> b;
    if (kind == 'i') Items[a] = b;
    if (kind == 'd') Items.erase(a);
    if (kind == 'c') ++Counters[static_cast<std::size_t>(a)];
    if (kind == 't') ++TicketsByOwner[process];
  }
};

class LocalSessionProcessesTest : public ::testing::Test {
protected:
  struct TRun {
    TModel Model;
    int32_t Failed = 0;
    int32_t Mismatches = 0;
    std::set<int32_t> Done;
    std::map<int32_t, std::string> Errors;
    double Seconds = 0;
  };

  void SetUp() override { CreateDatabase(Name); }

  // Runs the four processes to their end; the process victim (0: none) is
  // killed after its killAfter-th reported change. Between the kill and the
  // others' end, during runs on the side.
  TRun Run(int32_t victim, int32_t killAfter, const std::function<void()>& during) {
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<THelperProcess>> helpers;
    for (int32_t process = 1; process <= ProcessCount; ++process) {
      helpers.push_back(std::make_unique<THelperProcess>(std::vector<std::string>{
          rtl::WideToUtf8(Name), "work", std::to_string(process), std::to_string(Operations),
          std::to_string(Seed * 10 + process), "1"}));
      EXPECT_EQ(helpers.back()->Receive(), "connected");
    }
    std::map<int32_t, int32_t> reported;
    std::set<int32_t> running = {1, 2, 3, 4};
    while (!running.empty()) {
      std::vector<pollfd> fds;
      for (int32_t process : running)
        fds.push_back({helpers[static_cast<std::size_t>(process - 1)]->OutputDescriptor(), POLLIN, 0});
      poll(fds.data(), fds.size(), -1);
      std::size_t i = 0;
      for (int32_t process : std::set<int32_t>(running)) {
        if (fds[i++].revents == 0) continue;
        THelperProcess& helper = *helpers[static_cast<std::size_t>(process - 1)];
        const std::string line = helper.Receive();
        if (line.rfind("done ", 0) == 0 || line.rfind("error", 0) == 0 || line.empty()) {
          running.erase(process);
          Finished(run, process, line);
          continue;
        }
        run.Model.Apply(process, line);
        if (process == victim && ++reported[process] == killAfter) {
          helper.Kill();
          running.erase(process);
          // What it reported before it died: it ran ahead of this reader.
          for (std::string rest = helper.Receive(); !rest.empty(); rest = helper.Receive())
            run.Model.Apply(process, rest);
          if (during) during();
        }
      }
    }
    for (auto& helper : helpers) helper->Finish();
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
  }
  static void Finished(TRun& run, int32_t process, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    int32_t operations = 0, failed = 0, mismatches = 0;
    in >> word >> operations >> failed >> mismatches;
    if (word != "done") {
      run.Errors[process] = line;
      return;
    }
    run.Done.insert(process);
    run.Failed += failed;
    run.Mismatches += mismatches;
  }

  std::vector<std::u16string> Check() { return CheckFile(Name); }
  // Repairs each table a finding names; the tables repaired.
  std::set<std::u16string> RepairNamedTables(const std::vector<std::u16string>& findings) {
    std::set<std::u16string> tables;
    for (const std::u16string& finding : findings) {
      const std::size_t start = finding.find(u"Table '");
      if (start == std::u16string::npos) continue;
      const std::size_t end = finding.find(u'\'', start + 7);
      tables.insert(finding.substr(start + 7, end - start - 7));
    }
    std::unique_ptr<TADLLocalSession> session = Session(Name, true);
    session->SetConnected(true);
    for (const std::u16string& table : tables) {
      std::unique_ptr<TADLCursor> cursor = session->CreateCursor(table, false);
      cursor->Flags().Exclusive = true;
      std::string log;
      EXPECT_TRUE(cursor->RepairTable(log, nullptr, nullptr)) << log;
    }
    session->SetConnected(false);
    return tables;
  }

  // A compact gives lost space back.
  void Compact() {
    std::string log;
    EXPECT_TRUE(RebuildFile(Name, dbopCompact, log)) << log;
  }

  struct TStored {
    std::map<int32_t, int32_t> Items;
    std::vector<int32_t> Counters;
    std::map<int32_t, int32_t> TicketsByOwner;
  };
  TStored Stored() {
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    TStored stored{ReadItems(*session), ReadCounters(*session), {}};
    std::set<int32_t> ids;
    for (const auto& [id, owner] : ReadTickets(*session)) {
      ++stored.TicketsByOwner[owner];
      // Autoincrement values are never given twice.
      EXPECT_TRUE(ids.insert(id).second) << "ticket " << id << " of " << owner;
    }
    session->SetConnected(false);
    return stored;
  }

  void Report(const char* what, const TRun& run, std::size_t findings) {
    std::cout << what << ": " << ProcessCount << " processes x " << Operations << " operations, seed " << Seed
              << ", " << run.Seconds << " s, " << run.Failed << " refused or failed, " << findings
              << " check findings" << std::endl;
  }

  TempDir Dir;
  std::u16string Name = Dir.File("shared.adb");
  const int32_t Operations = Setting("ADL_WORKLOAD_OPERATIONS", test::SoakSize(120, 5000));
  const int32_t Seed = Setting("ADL_WORKLOAD_SEED", 1);
};

TEST_F(LocalSessionProcessesTest, FourProcessesOfRandomWorkLoseNothing) {
  const TRun run = Run(0, 0, nullptr);
  EXPECT_EQ(run.Done.size(), 4u);
  EXPECT_TRUE(run.Errors.empty()) << run.Errors.begin()->second;
  EXPECT_EQ(run.Mismatches, 0);
  const std::vector<std::u16string> findings = Check();
  EXPECT_EQ(findings, std::vector<std::u16string>{});
  const TStored stored = Stored();
  EXPECT_EQ(stored.Items, run.Model.Items);
  EXPECT_EQ(stored.Counters, run.Model.Counters);
  EXPECT_EQ(stored.TicketsByOwner, run.Model.TicketsByOwner);
  Report("random work", run, findings.size());
}

// Keys of a that b lacks or holds with another value, and the other way.
int32_t Differences(const std::map<int32_t, int32_t>& a, const std::map<int32_t, int32_t>& b) {
  int32_t count = 0;
  for (const auto& [key, value] : a) count += b.count(key) == 0 || b.at(key) != value;
  for (const auto& [key, value] : b) count += a.count(key) == 0;
  return count;
}

TEST_F(LocalSessionProcessesTest, AKilledWriterGivesBackItsSlotAndLocks) {
  constexpr int32_t Victim = 2;
  const int32_t killAfter = Operations / 8 + Seed % (Operations / 3 + 1);
  bool wrote = false;
  TRun run = Run(Victim, killAfter, [&] {
    // With three processes still connected the fourth slot is the dead
    // one's: this session gets it, and locks and writes the shared table
    // the dead process wrote.
    std::unique_ptr<TADLLocalSession> session = Session(Name, false);
    session->SetConnected(true);
    for (int32_t attempt = 0; attempt < 20 && !wrote; ++attempt) {
      try {
        TOpenTable tickets(*session, u"Tickets");
        tickets.NewRecord();
        tickets.SetInt(1, 9);
        wrote = tickets.Post(true) == 0;
      } catch (const EADLException& e) {
        // A table the dead writer left half-changed stays refused (10827)
        // until its repair.
        if (e.NativeError() == 10827) break;
      }
    }
    session->SetConnected(false);
  });
  if (wrote) ++run.Model.TicketsByOwner[9];
  EXPECT_EQ(run.Done.size() + run.Errors.size(), 3u);
  const std::vector<std::u16string> findings = Check();
  std::set<std::u16string> repaired;
  if (!findings.empty()) {
    for (const std::u16string& finding : findings) std::cout << "finding: " << rtl::WideToUtf8(finding) << std::endl;
    repaired = RepairNamedTables(findings);
    const bool lostSpace = std::any_of(findings.begin(), findings.end(), IsLostSpace);
    if (lostSpace) Compact();
    EXPECT_TRUE(!repaired.empty() || lostSpace) << rtl::WideToUtf8(findings[0]);
    EXPECT_EQ(Check(), std::vector<std::u16string>{});
  }
  // A survivor stops only on a table the dead writer damaged.
  for (const auto& [process, line] : run.Errors) EXPECT_EQ(line, "error 10827") << process;
  if (repaired.empty()) {
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(run.Errors.empty());
  }
  EXPECT_EQ(run.Mismatches, 0);

  // Every completed change is there; the dead writer's last one may be too.
  const TStored stored = Stored();
  EXPECT_LE(Differences(stored.Items, run.Model.Items), 1);
  int32_t counterExcess = 0;
  for (int32_t i = 0; i < CounterCount; ++i) {
    const int32_t excess = stored.Counters[static_cast<std::size_t>(i)] - run.Model.Counters[static_cast<std::size_t>(i)];
    EXPECT_GE(excess, 0) << i;
    counterExcess += excess;
  }
  EXPECT_LE(counterExcess, 1);
  std::set<int32_t> owners;
  for (const auto& [owner, count] : stored.TicketsByOwner) owners.insert(owner);
  for (const auto& [owner, count] : run.Model.TicketsByOwner) owners.insert(owner);
  for (int32_t owner : owners) {
    const auto count = [owner](const std::map<int32_t, int32_t>& byOwner) {
      return byOwner.count(owner) != 0 ? byOwner.at(owner) : 0;
    };
    const int32_t excess = count(stored.TicketsByOwner) - count(run.Model.TicketsByOwner);
    EXPECT_TRUE(excess == 0 || (owner == Victim && excess == 1)) << owner << ": " << excess;
  }
  Report("killed writer", run, findings.size());
}

}  // namespace
}  // namespace adl
