/*
 * Moves random amounts between accounts, each move one transaction that takes from one account,
 * gives to another and adds a ledger record, so the sum over the accounts stays the same whether
 * it commits or rolls back. TransferWorkload waits for a line on standard input, then calls Try
 * until more input or the time limit ends the loop. All tables are opened on one session, which is
 * why their changes stand or fall together.
 */
#include "transfer_workload.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <random>

#include "engine/core/error/exception.h"
#include "support/transfer_tables.h"

namespace adl::test {
namespace {

using namespace transfers;
using workload::TOpenTable;

class TTransferer {
public:
  TTransferer(const std::u16string& fileName, int32_t process, uint32_t seed)
      : FProcess(process), FRandom(seed), FSession(workload::Session(fileName, false)) {
    FSession->SetConnected(true);
    Open();
  }
  ~TTransferer() {
    Close();
    FSession->SetConnected(false);
  }

  // One transfer, tried once: its commit or refusal reported.
  void Try() {
    try {
      if (++FTries % 16 == 0) {
        Close();
        Open();
      }
      const int32_t source = Below(AllAccounts);
      // The offset added to source runs from 1 to AllAccounts - 1, so the target is never the
      // source: with ten accounts, source 7 and a draw of 4 give (7 + 1 + 4) % 10 = 2.
      const int32_t target = (source + 1 + Below(AllAccounts - 1)) % AllAccounts;
      const int32_t amount = 1 + Below(100);
      FSession->StartTransaction();
      Add(source, -amount);
      Add(target, amount);
      TOpenTable& ledger = *FTables[2];
      ledger.NewRecord();
      // FTransfers grows only after a commit, so the next try uses a refused transfer's key again.
      ledger.SetInt(lfId, FProcess * KeySpan + FTransfers);
      ledger.SetInt(lfAmount, amount);
      ledger.SetInt(lfSource, source);
      ledger.SetInt(lfTarget, target);
      if (ledger.Post(true) != 0) Refuse(ledger);
      FSession->Commit(false);
      std::cout << "c " << FTransfers++ << std::endl;
    } catch (const EADLException& e) {
      if (FSession->InTransaction()) FSession->Rollback();
      std::cout << "r " << e.NativeError() << std::endl;
    }
  }
  int32_t Transfers() const { return FTransfers; }

private:
  int32_t Below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(FRandom); }
  void Open() {
    // A table that cannot be opened leaves none open: the next try opens
    // them all again.
    FTries = 15;
    for (std::u16string_view table : AccountTables) FTables.push_back(std::make_unique<TOpenTable>(*FSession, table));
    FTables.push_back(std::make_unique<TOpenTable>(*FSession, LedgerTable));
    FTries = 0;
  }
  void Close() { FTables.clear(); }
  [[noreturn]] static void Refuse(TOpenTable& table) {
    table.Cursor().InternalCancel(false);
    throw EADLException(table.Cursor().ErrorCode(), table.Cursor().ErrorMessage());
  }
  void Add(int32_t account, int32_t amount) {
    // The quotient picks the table and the remainder the record in it, so Open must add the
    // account tables before the ledger.
    TOpenTable& accounts = *FTables[static_cast<std::size_t>(account / AccountCount)];
    if (!accounts.MoveTo(account % AccountCount)) throw rtl::Exception(u"account missing");
    accounts.Edit();
    accounts.SetInt(1, accounts.Int(1) + amount);
    if (accounts.Post(false) != 0) Refuse(accounts);
  }

  const int32_t FProcess;
  std::mt19937 FRandom;
  std::unique_ptr<TADLLocalSession> FSession;
  std::vector<std::unique_ptr<TOpenTable>> FTables;
  int32_t FTries = 0;
  int32_t FTransfers = 0;
};

}  // namespace

int TransferWorkload(const std::u16string& fileName, int32_t process, uint32_t seed) {
  TTransferer transferer(fileName, process, seed);
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);
  const auto started = std::chrono::steady_clock::now();
  pollfd input{STDIN_FILENO, POLLIN, 0};
  // With a timeout of 0 poll does not wait: it returns 0 while there is no input, and 1 once a
  // line or the end of input arrives.
  while (poll(&input, 1, 0) == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
    transferer.Try();
  std::cout << "done " << transferer.Transfers() << std::endl;
  return 0;
}

}  // namespace adl::test
