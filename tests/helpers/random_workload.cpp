// One process of the multi-process workload. Each step is one of: an insert,
// an update by key or a delete of one of the process's own Items records; a
// transaction that adds 1 to a shared counter (and inserts a record of its
// own) and commits or rolls back; a Tickets record (autoincrement key); a
// read of one record; a scan of Items in key order with the counters and
// tickets; closing and reopening the cursors or the whole session; creating
// or dropping a table of the process's own (exclusive DDL, retried). A step
// refused by a lock, or failing in any other way, changes nothing of the
// model and counts as failed. A read that shows an older state than the
// process saw or made before counts as a mismatch (and is described on the
// standard error).
//
// Progress lines (one per completed change):
//   i <key> <value>    inserted or updated
//   d <key>            deleted
//   c <counter>        a committed transaction added 1 to the counter (its
//                      insert, if any, has a line "i" before it)
//   t                  a ticket was added
#include "random_workload.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "engine/core/error/exception.h"
#include "support/workload_tables.h"

namespace adl::test {
namespace {

using namespace workload;

class TWorker {
public:
  TWorker(const std::u16string& fileName, int32_t process, uint32_t seed, bool progress)
      : FProcess(process), FRandom(seed), FProgress(progress), FSession(Session(fileName, false)),
        FScratch(u"Scratch" + rtl::Utf8ToWide(std::to_string(process))) {
    FSession->SetConnected(true);
    OpenCursors();
  }
  ~TWorker() {
    CloseCursors();
    FSession->SetConnected(false);
  }

  void Step() {
    const uint32_t kind = Below(100);
    bool done = false;
    try {
      // A reopen that was refused left the process without cursors.
      if (!FItemsTable) OpenCursors();
      if (kind < 30)
        done = InsertItem(std::nullopt);
      else if (kind < 45)
        done = UpdateItem();
      else if (kind < 55)
        done = DeleteItem();
      else if (kind < 75)
        done = CounterTransaction();
      else if (kind < 83)
        done = AddTicket();
      else if (kind < 89)
        done = ReadItem();
      else if (kind < 90)
        done = ScanInKeyOrder();
      else if (kind < 95)
        done = Reopen(kind == 94);
      else
        done = ScratchDDL();
    } catch (const rtl::Exception&) {
      if (FSession->InTransaction()) FSession->Rollback();
      FPending.clear();
    }
    if (!done) ++FFailed;
  }

  // The process's own Items records as stored, against the model: the count
  // of keys that differ, plus the stale reads seen during the run. The others still run: a read refused by their locks
  // is tried again.
  int32_t Mismatches() {
    std::map<int32_t, int32_t> stored;
    for (int32_t attempt = 1;; ++attempt) {
      try {
        for (const auto& [key, value] : ReadItems(*FSession))
          if (key / KeySpan == FProcess) stored[key] = value;
        break;
      } catch (const rtl::Exception&) {
        if (attempt == 5) throw;
        stored.clear();
      }
    }
    int32_t mismatches = 0;
    for (const auto& [key, value] : FItems) mismatches += stored.count(key) == 0 || stored[key] != value;
    for (const auto& [key, value] : stored) mismatches += FItems.count(key) == 0;
    return mismatches + FStaleReads;
  }
  std::string Summary(int32_t operations) {
    std::ostringstream text;
    text << "done " << operations << ' ' << FFailed << ' ' << Mismatches() << ' ' << FTickets;
    for (int32_t total : FCounters) text << ' ' << total;
    return text.str();
  }

private:
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(FRandom); }
  int32_t Value() { return static_cast<int32_t>(Below(1000000)); }
  // One of the process's records, or nullopt while it has none.
  std::optional<int32_t> SomeKey() {
    if (FItems.empty()) return std::nullopt;
    auto it = FItems.begin();
    std::advance(it, Below(static_cast<uint32_t>(FItems.size())));
    return it->first;
  }
  void Report(const std::string& line) {
    if (FProgress) std::cout << line << std::endl;
  }
  void Applied(int32_t key, int32_t value) {
    FItems[key] = value;
    Report("i " + std::to_string(key) + " " + std::to_string(value));
  }

  // All three or none: the steps use them without looking.
  void OpenCursors() {
    auto items = std::make_unique<TOpenTable>(*FSession, u"Items");
    auto counters = std::make_unique<TOpenTable>(*FSession, u"Counters");
    FTicketsTable = std::make_unique<TOpenTable>(*FSession, u"Tickets");
    FItemsTable = std::move(items);
    FCountersTable = std::move(counters);
  }
  void CloseCursors() {
    FItemsTable.reset();
    FCountersTable.reset();
    FTicketsTable.reset();
  }

  // Inserts a new record of the process; inside a transaction its change
  // waits in FPending until the commit.
  bool InsertItem(std::optional<int32_t> pendingValue) {
    const int32_t key = FProcess * KeySpan + FNextKey++;
    const int32_t value = pendingValue.value_or(Value());
    TOpenTable& items = *FItemsTable;
    items.NewRecord();
    items.SetInt(ifId, key);
    items.SetInt(ifOwner, FProcess);
    items.SetInt(ifVal, value);
    items.SetText(ifName, "item " + std::to_string(key));
    if (items.Post(true) != 0) return false;
    if (pendingValue)
      FPending.emplace_back(key, value);
    else
      Applied(key, value);
    return true;
  }
  bool UpdateItem() {
    const std::optional<int32_t> key = SomeKey();
    if (!key || !FItemsTable->MoveTo(*key)) return false;
    TOpenTable& items = *FItemsTable;
    items.Edit();
    const int32_t value = Value();
    items.SetInt(ifVal, value);
    if (items.Post(false) != 0) {
      items.Cursor().InternalCancel(false);
      return false;
    }
    Applied(*key, value);
    return true;
  }
  bool DeleteItem() {
    const std::optional<int32_t> key = SomeKey();
    if (!key || !FItemsTable->MoveTo(*key)) return false;
    FItemsTable->Cursor().InternalDelete();
    if (FItemsTable->Cursor().ErrorCode() != 0) return false;
    FItems.erase(*key);
    Report("d " + std::to_string(*key));
    return true;
  }
  // Read-modify-write of a shared counter in a transaction, with an insert
  // of the process's own in half of them; a quarter roll back.
  bool CounterTransaction() {
    const int32_t counter = static_cast<int32_t>(Below(CounterCount));
    FSession->StartTransaction();
    TOpenTable& counters = *FCountersTable;
    if (!counters.MoveTo(counter)) throw rtl::Exception(u"counter record missing");
    counters.Edit();
    counters.SetInt(1, counters.Int(1) + 1);
    if (counters.Post(false) != 0) throw rtl::Exception(u"counter not posted");
    if (Below(2) == 0 && !InsertItem(Value())) throw rtl::Exception(u"item not posted");
    if (Below(4) == 0) {
      FSession->Rollback();
      FPending.clear();
      return true;
    }
    FSession->Commit(false);
    for (const auto& [key, value] : FPending) Applied(key, value);
    FPending.clear();
    ++FCounters[static_cast<std::size_t>(counter)];
    Report("c " + std::to_string(counter));
    return true;
  }
  bool AddTicket() {
    TOpenTable& tickets = *FTicketsTable;
    tickets.NewRecord();
    tickets.SetInt(1, FProcess);
    if (tickets.Post(true) != 0) return false;
    ++FTickets;
    Report("t");
    return true;
  }
  bool ReadItem() {
    const std::optional<int32_t> key = SomeKey();
    if (!key) return false;
    if (!FItemsTable->MoveTo(*key)) throw rtl::Exception(u"own record missing");
    return FItemsTable->Int(ifVal) == FItems[*key];
  }
  // Items in key order through a cursor of its own: keys strictly
  // ascending, the process's own records as it left them. Counters and the
  // ticket count only grow with commits: none may read lower than an
  // earlier read of this process saw.
  bool ScanInKeyOrder() {
    std::map<int32_t, int32_t> own;
    int32_t previous = std::numeric_limits<int32_t>::min();
    bool ascending = true;
    {
      TOpenTable items(*FSession, u"Items");
      items.Cursor().SetIndexName(u"ById");
      items.ForEach([&] {
        const int32_t key = items.Int(ifId);
        ascending = ascending && key > previous;
        previous = key;
        if (key / KeySpan == FProcess) own[key] = items.Int(ifVal);
      });
    }
    const std::vector<int32_t> totals = ReadCounters(*FSession);
    const auto tickets = static_cast<int32_t>(ReadTickets(*FSession).size());
    std::ostringstream stale;
    if (!ascending) stale << " keys out of order";
    if (own != FItems) stale << " own records differ";
    for (std::size_t i = 0; i < totals.size(); ++i)
      if (totals[i] < FSeenCounters[i]) stale << " counter " << i << ' ' << totals[i] << '<' << FSeenCounters[i];
    if (tickets < FSeenTickets) stale << " tickets " << tickets << '<' << FSeenTickets;
    if (!stale.str().empty()) {
      ++FStaleReads;
      std::cerr << "process " << FProcess << ": stale read:" << stale.str() << std::endl;
    }
    for (std::size_t i = 0; i < totals.size(); ++i) FSeenCounters[i] = std::max(FSeenCounters[i], totals[i]);
    FSeenTickets = std::max(FSeenTickets, tickets);
    return true;
  }
  bool Reopen(bool session) {
    CloseCursors();
    if (session) {
      FSession->SetConnected(false);
      FSession->SetConnected(true);
    }
    OpenCursors();
    return true;
  }
  // Creates the process's own table, or drops it when it is there; a
  // refusal (another process holds the catalogue) is retried.
  bool ScratchDDL() {
    for (int32_t attempt = 0; attempt < 5; ++attempt) {
      try {
        if (FSession->TableExists(FScratch)) {
          std::unique_ptr<TADLCursor> cursor = FSession->CreateCursor(FScratch, false);
          cursor->Flags().Exclusive = true;
          cursor->DeleteTable(false);
        } else {
          CreateTable(*FSession, FScratch, {{u"Id", aftInteger}, {u"Note", aftString}});
        }
        return true;
      } catch (const rtl::Exception&) {
      }
    }
    return false;
  }

  const int32_t FProcess;
  std::mt19937 FRandom;
  const bool FProgress;
  std::unique_ptr<TADLLocalSession> FSession;
  const std::u16string FScratch;
  std::unique_ptr<TOpenTable> FItemsTable;
  std::unique_ptr<TOpenTable> FCountersTable;
  std::unique_ptr<TOpenTable> FTicketsTable;
  std::map<int32_t, int32_t> FItems;
  std::vector<std::pair<int32_t, int32_t>> FPending;
  std::vector<int32_t> FCounters = std::vector<int32_t>(CounterCount, 0);
  int32_t FNextKey = 0;
  int32_t FTickets = 0;
  int32_t FFailed = 0;
  std::vector<int32_t> FSeenCounters = std::vector<int32_t>(CounterCount, 0);
  int32_t FSeenTickets = 0;
  int32_t FStaleReads = 0;
};

}  // namespace

int RandomWorkload(const std::u16string& fileName, int32_t process, int32_t count, uint32_t seed, bool progress) {
  TWorker worker(fileName, process, seed, progress);
  std::cout << "connected" << std::endl;
  for (int32_t i = 0; i < count; ++i) worker.Step();
  std::cout << worker.Summary(count) << std::endl;
  return 0;
}

}  // namespace adl::test
