// The second process of the storage tests, started by fork and exec. It
// takes one command per line on stdin and answers one line on stdout:
//   engine_storage_helper <file> lock <offset>   locks a byte ("locked" or "busy"),
//                                                then waits for stdin to end
//   engine_storage_helper <file> alloc           opens the database shared; each
//                                                line "g" answers a new page
//                                                number, "f <n>" frees page n
//   engine_storage_helper <file> slot <page>     opens the database shared and
//                                                the session slots at <page>;
//                                                each line "c" connects a session
//                                                (its id or "error <code>"),
//                                                "d <id>" disconnects it
//   engine_storage_helper <file> sfm <page>      opens the database shared and
//                                                its stored-function file at
//                                                <page> over the tests' fake
//                                                catalogue; "c <script>" creates
//                                                ("created"), "f <name>" finds
//                                                (the script or "none"), "x
//                                                <name>" executes ("yes"/"no")
//   engine_storage_helper <file> tlock <page> [frozen]
//                                                opens the database shared and
//                                                the table lock file at <page>
//                                                (with "frozen", its clock stands
//                                                still, so a wait's level is the
//                                                one of its <ms waited> alone);
//                                                "l|u|c <kind> <session> <IS>
//                                                <S> <IRW> <page> <item>
//                                                [<ms waited> <waiting>]" locks,
//                                                unlocks or clears a wait ("1",
//                                                "0" or "ok")
//   engine_storage_helper <file> table           opens the database shared through
//                                                a disk database; "c <name>"
//                                                creates the tests' usual table
//                                                ("created"), "r <name> <new>"
//                                                renames it ("renamed"), "i <name>
//                                                <n> <w>" inserts n rows, the
//                                                process ending after its w-th
//                                                file write from there when w > 0
//                                                ("inserted"), "d <name>" drops it
//                                                ("dropped"), "x <name>" adds an
//                                                index ById ("indexed"); failures
//                                                answer "error <code>"
//   engine_storage_helper <file> backup <backup> <n>   backs the file up (ZLIB,
//                                                30000-byte pieces) and kills
//                                                itself at the n-th progress call
//   engine_storage_helper <file> restore <backup> <n>  restores the file from the
//                                                backup, killed the same way
//   engine_storage_helper <file> compact <n> <w> compacts the database over the
//                                                tests' fake catalogue, killed at
//                                                the n-th progress call or ended
//                                                after the w-th file write (0:
//                                                never); prints the result
//   engine_storage_helper <file> items           connects a local session to the
//                                                workload's file; "u <id> <val>"
//                                                sets the Val of Items record id
//                                                ("updated", "missing", "refused"
//                                                or "error <code>")
//   engine_storage_helper <file> ledger <w>      connects a local session, adds rows
//                                                100 to 119 to the tables Accounts,
//                                                Ledger and Audit in one transaction
//                                                and commits it, the process ending
//                                                after its w-th file write from the
//                                                commit on; "committed" or "error
//                                                <code>"
//   engine_storage_helper <file> commits <table> <first>
//                                                connects a local session, opens
//                                                the table and answers "ready";
//                                                after a line on stdin commits
//                                                keys first on, one transaction
//                                                each (a refused key again), until
//                                                "stop" (or 60 s):
//                                                "done <committed> <longest ms>
//                                                <refused>"; a line "since" before
//                                                it starts the longest wait and
//                                                the refusals anew, so that they
//                                                count from that moment on
//   engine_storage_helper <file> work <process> <count> <seed> <progress>
//                                                runs the random workload of
//                                                random_workload.h
//   engine_storage_helper <file> transfers <process> <seed>
//                                                moves amounts between accounts
//                                                in transactions with a ledger,
//                                                transfer_workload.h
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/core/value/variant.h"
#include "engine/core/services/registry.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/catalog/stored_function_file.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/maintenance/backup.h"
#include "engine/storage/maintenance/database_rebuild.h"
#include "engine/storage/session/local_session.h"
#include "engine/storage/system/storage_init.h"
#include "engine/storage/internal/active_session_file.h"
#include "engine/storage/lock/table_lock_file.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"
#include "engine/storage/file/file_faults.h"
#include "support/disk_tables.h"
#include "support/fake_ticks.h"
#include "support/fake_stored_function_catalog.h"
#include "support/stub_cursor.h"
#include "support/workload_tables.h"
#include "random_workload.h"
#include "transfer_workload.h"

namespace {

int Lock(const std::u16string& name, int64_t offset) {
  adl::TADLDatabaseFile file;
  adl::TADLAccessMode access = adl::amReadWrite;
  adl::TADLShareMode share = adl::smShared;
  file.OpenFile("", name, access, share, false);
  std::cout << (file.LockByte(offset, 1) ? "locked" : "busy") << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int Allocate(const std::u16string& name) {
  adl::TADLDiskPageManager pm(adl::TADLLockParams{});
  bool readOnly = false;
  pm.OpenDatabase("", name, readOnly, false, false);
  std::cout << "open" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "g") {
      std::cout << pm.FreeSpaceManager()->GetPage() << std::endl;
    } else if (line.rfind("f ", 0) == 0) {
      pm.FreeSpaceManager()->FreePage(std::stoi(line.substr(2)));
      std::cout << "freed" << std::endl;
    }
  }
  pm.CloseDatabase();
  return 0;
}

int Slots(const std::u16string& name, int32_t startPageNo) {
  adl::TADLDiskPageManager pm(adl::TADLLockParams{});
  bool readOnly = false;
  pm.OpenDatabase("", name, readOnly, false, false);
  adl::TADLActiveSessionFile slots(&pm, adl::TADLLockParams{});
  slots.OpenFile(startPageNo);
  std::cout << "open" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      if (line == "c") std::cout << slots.Connect() << std::endl;
      if (line.rfind("d ", 0) == 0) {
        slots.Disconnect(std::stoi(line.substr(2)));
        std::cout << "disconnected" << std::endl;
      }
    } catch (const adl::EADLException& e) {
      std::cout << "error " << e.NativeError() << std::endl;
    }
  }
  slots.CloseFile();
  pm.CloseDatabase();
  return 0;
}

int StoredFunctions(const std::u16string& name, int32_t startPageNo) {
  adl::TADLDiskPageManager pm(adl::TADLLockParams{});
  bool readOnly = false;
  pm.OpenDatabase("", name, readOnly, false, false);
  {
    adl::TADLDiskStoredFunctionManager manager(&pm, std::make_unique<adl::test::TFakeCatalog>(), false, startPageNo);
    adl::test::TStubSession session;
    std::cout << "open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      const std::u16string argument = rtl::Utf8ToWide(line.size() > 2 ? line.substr(2) : std::string());
      try {
        if (line[0] == 'c') {
          manager.CreateStoredFunction(session, argument);
          std::cout << "created" << std::endl;
        } else if (line[0] == 'f') {
          const std::u16string script = manager.FindStoredFunction(argument);
          std::cout << (script.empty() ? std::string("none") : rtl::WideToUtf8(script)) << std::endl;
        } else if (line[0] == 'x') {
          adl::TADLVariant result;
          std::cout << (manager.ExecuteStoredFunction(session, argument, result, nullptr) ? "yes" : "no") << std::endl;
        }
      } catch (const adl::EADLException& e) {
        std::cout << "error " << e.NativeError() << std::endl;
      }
    }
  }
  pm.CloseDatabase();
  return 0;
}

int TableLocks(const std::u16string& name, int32_t startPageNo, bool frozenTicks) {
  std::optional<adl::test::TFakeTicks> ticks;
  if (frozenTicks) ticks.emplace(100000);
  adl::TADLDiskPageManager pm(adl::TADLLockParams{});
  bool readOnly = false;
  pm.OpenDatabase("", name, readOnly, false, false);
  {
    adl::TADLTableLockFile file(&pm, nullptr, 1, 1000);
    file.OpenFile(startPageNo);
    std::cout << "open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      char op = 0;
      int kind = 0;
      unsigned is = 0, s = 0, irw = 0;
      int session = 0, pageNo = 0, itemNo = 0, waiting = 0;
      unsigned waited = 0;
      if (std::sscanf(line.c_str(), "%c %d %d %u %u %u %d %d %u %d", &op, &kind, &session, &is, &s, &irw, &pageNo,
                      &itemNo, &waited, &waiting) < 8)
        continue;
      adl::TADLSessionLockInfo info;
      info.SessionID = session;
      info.NumLocksIS = is;
      info.NumLocksS = s;
      info.NumLocksIRW = irw;
      info.LockedRecordID = {pageNo, static_cast<uint16_t>(itemNo)};
      info.WaitLockType = static_cast<adl::TADLLockType>(kind);
      info.WaitTime = adl::GetCurrentTicks() - waited;
      info.IsWaiting = waiting != 0;
      try {
        if (op == 'l') std::cout << (file.LockTable(info) ? "1" : "0") << std::endl;
        if (op == 'u') std::cout << (file.UnlockTable(info) ? "1" : "0") << std::endl;
        if (op == 'c') {
          file.ClearWaitLevel(info);
          std::cout << "ok" << std::endl;
        }
      } catch (const adl::EADLException& e) {
        std::cout << "error " << e.NativeError() << std::endl;
      }
    }
  }
  pm.CloseDatabase();
  return 0;
}

int Tables(const std::u16string& name) {
  adl::test::TDiskFile file(name, false, false);
  std::cout << "open" << std::endl;
  std::string line;
  adl::TADLFileFaults faults;
  while (std::getline(std::cin, line)) {
    char op = 0;
    char first[64] = {};
    char second[64] = {};
    try {
      if (std::sscanf(line.c_str(), "%c %63s %63s", &op, first, second) < 2) continue;
      const std::u16string table = rtl::Utf8ToWide(first);
      if (op == 'c') {
        file.CreateTable(table);
        std::cout << "created" << std::endl;
      } else if (op == 'r') {
        adl::test::TDiskCursor cursor(&file.Session, table);
        file.Table(table).RenameTable(cursor, rtl::Utf8ToWide(second));
        std::cout << "renamed" << std::endl;
      } else if (op == 'i') {
        int count = 0;
        int writes = 0;
        std::sscanf(line.c_str(), "%*c %*s %d %d", &count, &writes);
        adl::TADLDiskTableData& data = file.Table(table);
        adl::test::TDiskCursor cursor(&file.Session, table);
        cursor.Open(data);
        faults.ExitAfterWrite = writes;
        if (writes > 0) adl::DatabaseFileFaults = &faults;
        for (int i = 0; i < count; ++i) adl::test::InsertRow(data, cursor, {0, "row " + std::to_string(i), "", i});
        adl::DatabaseFileFaults = nullptr;
        std::cout << "inserted" << std::endl;
      } else if (op == 'd') {
        file.Table(table).DeleteTable(file.Session, false, false);
        std::cout << "dropped" << std::endl;
      } else if (op == 'x') {
        adl::TADLScopedService<adl::TADLStorageCursors> cursors(std::make_unique<adl::test::TDiskStorageCursors>());
        adl::TADLDiskTableData& data = file.Table(table);
        {
          // Closed, its X lock given back, before the answer.
          adl::test::TDiskCursor cursor(&file.Session, table, true);
          cursor.Open(data);
          adl::TADLIndexDefs extra;
          data.AddIndex(adl::test::AddIndex(extra, u"ById", {u"Id"}), cursor);
        }
        std::cout << "indexed" << std::endl;
      }
    } catch (const adl::EADLException& e) {
      adl::DatabaseFileFaults = nullptr;
      std::cout << "error " << e.NativeError() << std::endl;
    }
  }
  return 0;
}

int Items(const std::u16string& name) {
  namespace workload = adl::test::workload;
  std::unique_ptr<adl::TADLLocalSession> session = workload::Session(name, false);
  session->SetConnected(true);
  std::cout << "open" << std::endl;
  {
    workload::TOpenTable items(*session, u"Items");
    std::string line;
    while (std::getline(std::cin, line)) {
      int id = 0;
      int value = 0;
      if (std::sscanf(line.c_str(), "u %d %d", &id, &value) != 2) continue;
      try {
        if (!items.MoveTo(id)) {
          std::cout << "missing" << std::endl;
          continue;
        }
        items.Edit();
        items.SetInt(workload::ifVal, value);
        std::cout << (items.Post(false) == 0 ? "updated" : "refused") << std::endl;
      } catch (const adl::EADLException& e) {
        std::cout << "error " << e.NativeError() << std::endl;
      }
    }
  }
  session->SetConnected(false);
  return 0;
}

int Ledger(const std::u16string& name, int exitAfterWrite) {
  namespace workload = adl::test::workload;
  std::unique_ptr<adl::TADLLocalSession> session = workload::Session(name, false);
  session->SetConnected(true);
  session->StartTransaction();
  for (const char16_t* table : {u"Accounts", u"Ledger", u"Audit"}) {
    workload::TOpenTable open(*session, table);
    for (int32_t id = 100; id < 120; ++id) {
      open.NewRecord();
      open.SetInt(0, id);
      open.SetInt(1, id);
      if (open.Post(true) != 0) throw rtl::Exception(open.Cursor().ErrorMessage());
    }
  }
  adl::TADLFileFaults faults{.ExitAfterWrite = exitAfterWrite};
  adl::DatabaseFileFaults = &faults;
  session->Commit(false);
  adl::DatabaseFileFaults = nullptr;
  std::cout << "committed" << std::endl;
  session->SetConnected(false);
  return 0;
}

int Commits(const std::u16string& name, const std::u16string& table, int32_t first) {
  namespace workload = adl::test::workload;
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<adl::TADLLocalSession> session = workload::Session(name, false);
  session->SetConnected(true);
  int32_t committed = 0;
  int32_t refused = 0;
  Clock::duration longest{};
  {
    workload::TOpenTable open(*session, table);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const auto started = Clock::now();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A refused key is tried again, so that the committed keys run on
    // without a gap.
    for (int32_t key = first; Clock::now() - started < std::chrono::seconds(60);) {
      if (poll(&input, 1, 0) != 0) {
        if (!std::getline(std::cin, line) || line != "since") break;
        longest = {};
        refused = 0;
      }
      const auto before = Clock::now();
      try {
        session->StartTransaction();
        open.NewRecord();
        open.SetInt(0, key);
        open.SetInt(1, key);
        if (open.Post(true) != 0) throw adl::EADLException(open.Cursor().ErrorCode(), open.Cursor().ErrorMessage());
        session->Commit(false);
        ++committed;
        ++key;
      } catch (const adl::EADLException& e) {
        if (session->InTransaction()) session->Rollback();
        std::cerr << "refused: " << e.NativeError() << std::endl;
        ++refused;
      }
      longest = std::max(longest, Clock::now() - before);
    }
  }
  std::cout << "done " << committed << " "
            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " " << refused << std::endl;
  session->SetConnected(false);
  return 0;
}

// Holds a record lock (an edit of key 1) and the table's transaction lock
// (a row inserted in a transaction) on Accounts until it is killed.
int HoldLocks(const std::u16string& name) {
  namespace workload = adl::test::workload;
  std::unique_ptr<adl::TADLLocalSession> session = workload::Session(name, false);
  session->SetConnected(true);
  session->StartTransaction();
  workload::TOpenTable open(*session, u"Accounts");
  open.NewRecord();
  open.SetInt(0, 500);
  open.SetInt(1, 500);
  if (open.Post(true) != 0) throw rtl::Exception(open.Cursor().ErrorMessage());
  if (!open.MoveTo(1)) throw rtl::Exception(u"no record 1");
  open.Edit();
  std::cout << "held" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

// Progress that kills the process at its n-th call.
adl::TADLDatabaseProgress KillAt(int n) {
  return [n, calls = 0](double, adl::TADLDatabaseOperation, bool&) mutable {
    if (++calls == n) raise(SIGKILL);
  };
}

int BackupOrRestore(const std::u16string& name, bool backup, const std::u16string& backupName, int killAt) {
  if (backup) {
    adl::TADLWideStringList tables;
    adl::TADLBackupParams params;
    params.CompressionAlgorithm = adl::acaZLIB;
    params.BlockSize = 30000;
    adl::BackupDatabaseFile(name, tables, backupName, params, KillAt(killAt));
  } else {
    adl::RestoreDatabaseFile(backupName, name, {}, KillAt(killAt));
  }
  std::cout << "done" << std::endl;
  return 0;
}

class TFakeCatalogFactory : public adl::TADLStoredFunctionCatalogFactory {
public:
  std::unique_ptr<adl::TADLStoredFunctionCatalog> CreateStoredFunctionCatalog(adl::TADLDatabaseData&) const override {
    return std::make_unique<adl::test::TFakeCatalog>();
  }
};

int Compact(const std::u16string& name, int killAt, int exitAfterWrite) {
  adl::InitStorageEngine();
  adl::TADLServices::Register<adl::TADLStoredFunctionCatalogFactory>(std::make_unique<TFakeCatalogFactory>());
  adl::TADLFileFaults faults{.ExitAfterWrite = exitAfterWrite};
  if (exitAfterWrite > 0) adl::DatabaseFileFaults = &faults;
  bool done = false;
  {
    adl::TADLLocalSession source, target;
    source.SetDatabaseFileNameUnicode(name);
    source.SetExclusive(true);
    adl::TADLRebuildParams params;
    params.Options = source.Options();
    params.Options.MaxSessionCount = 16;
    params.Options.PageSize = 4096;
    params.Options.ExtentPageCount = 8;
    params.OnProgress = KillAt(killAt);
    std::string log;
    done = adl::RebuildDatabase(source, target, params, log);
  }
  adl::DatabaseFileFaults = nullptr;
  adl::TADLServices::Register<adl::TADLStoredFunctionCatalogFactory>(nullptr);
  adl::DoneStorageEngine();
  std::cout << (done ? "compacted" : "failed") << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  adl::InitEngineCore();
  adl::RegisterEngineCryptoServices();
  adl::InitTableEngine();
  int code = 2;
  try {
    const std::u16string name = rtl::Utf8ToWide(argv[1]);
    const std::string command = argv[2];
    if (command == "lock" && argc == 4) code = Lock(name, std::atoll(argv[3]));
    if (command == "alloc") code = Allocate(name);
    if (command == "slot" && argc == 4) code = Slots(name, std::atoi(argv[3]));
    if (command == "sfm" && argc == 4) code = StoredFunctions(name, std::atoi(argv[3]));
    if (command == "tlock" && (argc == 4 || argc == 5))
      code = TableLocks(name, std::atoi(argv[3]), argc == 5 && std::string(argv[4]) == "frozen");
    if (command == "hold" && argc == 3) code = HoldLocks(name);
    if (command == "table") code = Tables(name);
    if ((command == "backup" || command == "restore") && argc == 5)
      code = BackupOrRestore(name, command == "backup", rtl::Utf8ToWide(argv[3]), std::atoi(argv[4]));
    if (command == "compact" && argc == 5) code = Compact(name, std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "ledger" && argc == 4) {
      adl::InitStorageEngine();
      code = Ledger(name, std::atoi(argv[3]));
      adl::DoneStorageEngine();
    }
    if (command == "commits" && argc == 5) {
      adl::InitStorageEngine();
      code = Commits(name, rtl::Utf8ToWide(argv[3]), std::atoi(argv[4]));
      adl::DoneStorageEngine();
    }
    if (command == "items") {
      adl::InitStorageEngine();
      code = Items(name);
      adl::DoneStorageEngine();
    }
    if (command == "transfers" && argc == 5) {
      adl::InitStorageEngine();
      code = adl::test::TransferWorkload(name, std::atoi(argv[3]), static_cast<uint32_t>(std::atoll(argv[4])));
      adl::DoneStorageEngine();
    }
    if (command == "work" && argc == 7) {
      adl::InitStorageEngine();
      code = adl::test::RandomWorkload(name, std::atoi(argv[3]), std::atoi(argv[4]),
                                       static_cast<uint32_t>(std::atoll(argv[5])), std::atoi(argv[6]) != 0);
      adl::DoneStorageEngine();
    }
  } catch (const adl::EADLException& e) {
    std::cout << "error " << e.NativeError() << std::endl;
    code = 1;
  } catch (const rtl::Exception& e) {
    std::cout << "error " << rtl::WideToUtf8(e.Message()) << std::endl;
    code = 1;
  }
  adl::DoneTableEngine();
  adl::DoneEngineCore();
  return code;
}
