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
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "engine/core/error/exception.h"
#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/internal/active_session_file.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/system/table_init.h"
#include "rtl/text/code_page.h"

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
  } catch (const adl::EADLException& e) {
    std::cout << "error " << e.NativeError() << std::endl;
    code = 1;
  }
  adl::DoneTableEngine();
  adl::DoneEngineCore();
  return code;
}
