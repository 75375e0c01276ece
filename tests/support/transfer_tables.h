// The tables of the transfer workload, shared by the random-kill test and
// its helper processes (sessions as in workload_tables.h):
//   Checking, Savings (Id integer primary key, Val integer): AccountCount
//                     accounts each, opened with Opening
//   Ledger (Id integer primary key, Val integer, Source integer, Target integer):
//                     one row per transfer of Val from account Source to
//                     account Target, an account numbered table *
//                     AccountCount + Id; keyed Process * KeySpan + the
//                     process's count of transfers before it
// A transfer changes both accounts and adds its ledger row in one
// transaction, so that every balance is its opening plus what the ledger
// says went in and out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/workload_tables.h"

namespace adl::test::transfers {

inline constexpr std::u16string_view AccountTables[] = {u"Checking", u"Savings"};
inline constexpr std::u16string_view LedgerTable = u"Ledger";
inline constexpr int32_t AccountCount = 4;
inline constexpr int32_t Opening = 100000;
inline constexpr int32_t KeySpan = 100000;
inline constexpr int32_t AllAccounts = 2 * AccountCount;

enum TLedgerField : int32_t { lfId, lfAmount, lfSource, lfTarget };

struct TTransfer {
  int32_t Amount = 0;
  int32_t Source = 0;
  int32_t Target = 0;
};

inline void CreateDatabase(const std::u16string& fileName) {
  std::unique_ptr<TADLLocalSession> session = workload::Session(fileName, true);
  session->CreateDatabase();
  session->SetConnected(true);
  for (std::u16string_view table : AccountTables) {
    workload::CreateTable(*session, table, {{u"Id", aftInteger}, {u"Val", aftInteger}});
    workload::TOpenTable accounts(*session, table);
    for (int32_t id = 0; id < AccountCount; ++id) {
      accounts.NewRecord();
      accounts.SetInt(0, id);
      accounts.SetInt(1, Opening);
      accounts.Post(true);
    }
  }
  workload::CreateTable(*session, LedgerTable,
                        {{u"Id", aftInteger}, {u"Val", aftInteger}, {u"Source", aftInteger}, {u"Target", aftInteger}});
  session->SetConnected(false);
}

// Every account's balance by its number; keys found outside the accounts
// are counted in strays.
inline std::map<int32_t, int32_t> ReadBalances(TADLBaseSession& session, int32_t& strays) {
  std::map<int32_t, int32_t> balances;
  for (int32_t table = 0; table < 2; ++table) {
    workload::TOpenTable accounts(session, AccountTables[table]);
    accounts.ForEach([&] {
      const int32_t id = accounts.Int(0);
      if (id < 0 || id >= AccountCount || balances.count(table * AccountCount + id) != 0)
        ++strays;
      else
        balances[table * AccountCount + id] = accounts.Int(1);
    });
  }
  return balances;
}

inline std::map<int32_t, TTransfer> ReadLedger(TADLBaseSession& session) {
  workload::TOpenTable ledger(session, LedgerTable);
  std::map<int32_t, TTransfer> rows;
  ledger.ForEach([&] {
    rows[ledger.Int(lfId)] = {ledger.Int(lfAmount), ledger.Int(lfSource), ledger.Int(lfTarget)};
  });
  return rows;
}

}  // namespace adl::test::transfers
