// Three processes move amounts between the accounts of two tables with a
// ledger, one transaction a transfer, and each round one of them is killed
// at a random moment, often inside its commit. After each round: every
// transfer a process reported committed is in the ledger, the killed one's
// last perhaps too, and no other row; every balance is its opening plus what
// the ledger moved in and out (no half transfer) and no account row is one
// that no transfer wrote; no undo file outlives the next open; the consistency check finds
// nothing but space the killed process had taken; and the survivors went
// on, never refused as by a table left half changed (10827).
//
// ADL_KILL_ROUNDS sets the rounds (6, or 60 under ADL_SOAK), ADL_KILL_SEED
// the seed of the victims and moments.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/page/undo_file.h"
#include "support/helper_process.h"
#include "support/soak.h"
#include "support/temp_dir.h"
#include "support/transfer_tables.h"
#include "support/workload_maintenance.h"

namespace adl {
namespace {

namespace transfers = test::transfers;
using KillClock = std::chrono::steady_clock;
using test::THelperProcess;

int32_t KillSetting(const char* name, int32_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : fallback;
}

constexpr int32_t ProcessesPerRound = 3;

// One transferring process and what it answered.
struct TTransferProcess {
  int32_t Number = 0;
  std::unique_ptr<THelperProcess> Helper;
  // The transfers it reported committed, numbered from 0.
  int32_t Committed = 0;
  std::map<int32_t, int32_t> RefusalsByCode;
  std::string Error;
  bool Ended = false;

  void Read(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    int32_t value = 0;
    in >> kind >> value;
    if (kind == "c") {
      EXPECT_EQ(value, Committed) << Number;
      Committed = value + 1;
    } else if (kind == "r") {
      ++RefusalsByCode[value];
    } else {
      if (kind != "done") Error = line.empty() ? "ended" : line;
      Ended = true;
    }
  }
};

class KilledTransfersTest : public ::testing::Test {
protected:
  void SetUp() override { transfers::CreateDatabase(Name); }

  // Reads what the running processes answer until until() holds or the
  // time is up.
  template <typename Until>
  static void Listen(std::vector<TTransferProcess>& processes, KillClock::duration longest, Until until) {
    const auto end = KillClock::now() + longest;
    while (!until() && KillClock::now() < end) {
      std::vector<pollfd> fds;
      std::vector<TTransferProcess*> polled;
      for (TTransferProcess& process : processes) {
        if (process.Ended) continue;
        fds.push_back({process.Helper->OutputDescriptor(), POLLIN, 0});
        polled.push_back(&process);
      }
      if (fds.empty()) return;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - KillClock::now()).count();
      if (poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(left, 1))) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents != 0) polled[i]->Read(polled[i]->Helper->Receive());
    }
  }

  // A round's processes: ready and transferring.
  std::vector<TTransferProcess> Start(int32_t round) {
    std::vector<TTransferProcess> processes(ProcessesPerRound);
    for (int32_t i = 0; i < ProcessesPerRound; ++i) {
      TTransferProcess& process = processes[static_cast<std::size_t>(i)];
      process.Number = round * ProcessesPerRound + i + 1;
      process.Helper = std::make_unique<THelperProcess>(std::vector<std::string>{
          rtl::WideToUtf8(Name), "transfers", std::to_string(process.Number), std::to_string(Random())});
      EXPECT_EQ(process.Helper->Receive(), "ready") << process.Number;
    }
    for (TTransferProcess& process : processes) process.Helper->Send("go");
    return processes;
  }

  // The ledger's rows of each process against what it reported: a
  // survivor's exactly, the victim's with its last one perhaps. What the
  // ledger settles for the victim is what later rounds must keep.
  void ExpectLedger(const std::map<int32_t, transfers::TTransfer>& ledger) {
    std::map<int32_t, int32_t> rowsByProcess;
    for (const auto& [key, transfer] : ledger) {
      const int32_t process = key / transfers::KeySpan;
      const int32_t number = key % transfers::KeySpan;
      const auto known = Committed.find(process);
      ASSERT_NE(known, Committed.end()) << "ledger row " << key << " that no process wrote";
      // The victim's unreported last transfer is numbered as many as it
      // reported.
      EXPECT_LT(number, known->second + static_cast<int32_t>(Victims.count(process))) << "ledger row " << key;
      ++rowsByProcess[process];
    }
    for (auto& [process, committed] : Committed) {
      const int32_t rows = rowsByProcess[process];
      const bool victimsLast = Victims.count(process) != 0 && rows == committed + 1;
      EXPECT_TRUE(rows == committed || victimsLast) << "process " << process << ": " << rows << " ledger rows, "
                                                    << committed << " reported committed";
      committed = rows;
      Victims.erase(process);
    }
  }

  // Every balance is its opening plus what the ledger moved.
  static void ExpectBalances(const std::map<int32_t, transfers::TTransfer>& ledger, const std::map<int32_t, int32_t>& balances) {
    std::map<int32_t, int32_t> expected;
    for (int32_t account = 0; account < transfers::AllAccounts; ++account) expected[account] = transfers::Opening;
    for (const auto& [key, transfer] : ledger) {
      expected[transfer.Source] -= transfer.Amount;
      expected[transfer.Target] += transfer.Amount;
    }
    EXPECT_EQ(balances, expected);
  }

  // The check's findings but space taken and never used; true when there
  // was such space.
  bool ExpectCheckClean() {
    bool lost = false;
    for (const std::u16string& finding : test::workload::CheckFile(Name)) {
      const bool lostSpace = test::workload::IsLostSpace(finding);
      EXPECT_TRUE(lostSpace) << rtl::WideToUtf8(finding);
      lost = lost || lostSpace;
    }
    return lost;
  }

  uint32_t Random() { return static_cast<uint32_t>(Randoms()); }

  TempDir Dir;
  std::u16string Name = Dir.File("transfers.adb");
  const int32_t Rounds = KillSetting("ADL_KILL_ROUNDS", test::SoakSize(6, 60));
  std::mt19937 Randoms{static_cast<uint32_t>(KillSetting("ADL_KILL_SEED", 1))};
  // Per process, the transfers the ledger must hold (the victims': at
  // least), and the victims not yet settled.
  std::map<int32_t, int32_t> Committed;
  std::set<int32_t> Victims;
};

TEST_F(KilledTransfersTest, EveryCommittedTransferStaysWholeWhenAProcessIsKilled) {
  int32_t inCommit = 0;
  int32_t transfers = 0;
  int32_t compacted = 0;
  std::map<int32_t, int32_t> refusals;
  for (int32_t round = 0; round < Rounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<TTransferProcess> processes = Start(round);
    Listen(processes, std::chrono::milliseconds(20 + Random() % 400), [] { return false; });
    TTransferProcess& victim = processes[Random() % ProcessesPerRound];
    victim.Helper->Kill();
    const std::filesystem::path undo(rtl::WideToUtf8(Name) + ".undo." + std::to_string(victim.Helper->Pid()));
    std::error_code error;
    const auto undoSize = std::filesystem::file_size(undo, error);
    if (!error && undoSize > static_cast<uintmax_t>(TADLUndoFile::IdleSize)) ++inCommit;
    // What it answered before it died; its last transfer may be committed
    // unreported.
    while (!victim.Ended) victim.Read(victim.Helper->Receive());
    Victims.insert(victim.Number);
    // The survivors go on: each commits again (a stall waits out lock
    // budgets many times over).
    std::map<int32_t, int32_t> atKill;
    for (const TTransferProcess& process : processes) atKill[process.Number] = process.Committed;
    const auto wentOn = [&] {
      return std::all_of(processes.begin(), processes.end(), [&](const TTransferProcess& process) {
        return &process == &victim || process.Ended || process.Committed >= atKill[process.Number] + 3;
      });
    };
    Listen(processes, std::chrono::seconds(30), wentOn);
    EXPECT_TRUE(wentOn());
    for (TTransferProcess& process : processes)
      if (!process.Ended) process.Helper->Send("stop");
    Listen(processes, std::chrono::seconds(60), [&] {
      return std::all_of(processes.begin(), processes.end(), [](const TTransferProcess& process) { return process.Ended; });
    });
    for (TTransferProcess& process : processes) {
      process.Helper->Finish();
      Committed[process.Number] = process.Committed;
      transfers += process.Committed;
      for (const auto& [code, count] : process.RefusalsByCode) refusals[code] += count;
      if (&process == &victim) continue;
      EXPECT_EQ(process.Error, "") << process.Number;
      EXPECT_EQ(process.RefusalsByCode.count(10827), 0u) << process.Number;
    }

    {
      std::unique_ptr<TADLLocalSession> session = test::workload::Session(Name, false);
      session->SetConnected(true);
      const std::map<int32_t, transfers::TTransfer> ledger = transfers::ReadLedger(*session);
      int32_t strays = 0;
      const std::map<int32_t, int32_t> balances = transfers::ReadBalances(*session, strays);
      session->SetConnected(false);
      // The killed process's file, idle or taken back, goes at the latest
      // with the next open of the database.
      EXPECT_EQ(TADLUndoFile::FilesOf(Name), std::vector<std::u16string>{});
      EXPECT_EQ(strays, 0);
      ExpectLedger(ledger);
      ExpectBalances(ledger, balances);
    }
    if (ExpectCheckClean()) {
      std::string log;
      EXPECT_TRUE(test::workload::RebuildFile(Name, dbopCompact, log)) << log;
      ++compacted;
      EXPECT_FALSE(ExpectCheckClean());
    }
    if (HasFailure()) break;
  }
  std::ostringstream refused;
  for (const auto& [code, count] : refusals) refused << ' ' << code << ':' << count;
  std::cout << "killed transfers: " << Rounds << " rounds of " << ProcessesPerRound << " processes, " << inCommit
            << " kills inside a commit, " << transfers << " transfers committed, " << compacted
            << " rounds left lost space, refusals" << refused.str() << std::endl;
}

}  // namespace
}  // namespace adl
