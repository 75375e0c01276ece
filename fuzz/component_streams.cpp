// The dataset layer's stream loaders over any bytes: a database stream
// through the database component, a collection of table streams through the
// database component, and one table stream through the table component,
// each into a named memory database of its own. An input is either refused
// with the engine's or the framework's errors, or it loads, its tables can
// be read, and what the component saves of it (through a file, the other
// road) loads again: a stream the components accept never gives a saved
// copy they refuse.
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/session/session_list.h"
#include "engine/dataset/table/table.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/text/code_page.h"

namespace fuzz {
namespace {

constexpr const char* ComponentLoadedName = "FUZZ_COMPONENT_LOADED";
constexpr const char* ComponentCopyName = "FUZZ_COMPONENT_COPY";
// Bounds the reading of one loaded input.
constexpr int ComponentRecordsRead = 64;
constexpr int ComponentTablesRead = 8;

// A file of this process for the saved copies, in a folder of its own.
const std::string& ComponentCopyFile() {
  static const std::string file = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/adl-fuzz-XXXXXX";
    FuzzCheck(mkdtemp(pattern.data()) != nullptr, "a folder for the saved copies");
    return pattern + "/copy";
  }();
  return file;
}

std::unique_ptr<adl::TADLDatabase> ComponentMemoryDatabase(const char* name) {
  auto database = std::make_unique<adl::TADLDatabase>(nullptr);
  database->SetInMemory(true);
  database->SetDatabaseName(name);
  return database;
}

std::unique_ptr<adl::TADLTable> ComponentMemoryTable(const char* database, const std::u16string& name) {
  auto table = std::make_unique<adl::TADLTable>(nullptr);
  table->SetInMemory(true);
  table->SetDatabaseName(database);
  table->SetTableName(name);
  return table;
}

// Every field of the first records of each table, as text.
void ReadComponentTables(const char* name) {
  auto database = ComponentMemoryDatabase(name);
  adl::TADLWideStringList tables;
  Try([&] {
    database->Open();
    database->GetTablesList(tables);
    database->Close();
  });
  for (int32_t i = 0; i < tables.Count() && i < ComponentTablesRead; ++i) {
    Try([&] {
      auto table = ComponentMemoryTable(name, tables.Strings(i));
      table->Open();
      int read = 0;
      for (table->First(); !table->Eof() && read < ComponentRecordsRead; table->Next(), ++read)
        for (int32_t f = 0; f < table->FieldCount(); ++f) (void)table->Fields()->Fields(f)->AsWideString();
    });
  }
}

// The database, with the components the tables' opens made in the session.
void DropComponentDatabase(const char* name) {
  adl::TADLSession* session = adl::DefaultSession();
  for (int32_t i = session->DatabaseCount() - 1; i >= 0; --i) {
    adl::TADLDatabase* database = session->GetDatabase(i);
    if (database->Owner() == session && database->RefCount() == 0 && database->InMemory()) delete database;
  }
  Try([&] { ComponentMemoryDatabase(name)->DeleteDatabase(); });
}

// The input as a stream, read from its start.
void FillInputStream(adl::TADLMemoryStream& stream, const uint8_t* data, std::size_t size) {
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
}

// Loads the input with load (into ComponentLoadedName); when it loads, saves it with
// save (from ComponentLoadedName into ComponentCopyFile()) and loads that with reload (into
// ComponentCopyName), which must not fail.
template <typename Load, typename Save, typename Reload>
int ComponentRoundTrip(const uint8_t* data, std::size_t size, Load load, Save save, Reload reload) {
  StartFuzzSQLEngine();
  const int64_t blocksBefore = adl::BLOBHandles().Count();
  bool loaded = false;
  try {
    adl::TADLMemoryStream stream;
    FillInputStream(stream, data, size);
    load(stream);
    loaded = true;
  } catch (const rtl::Exception&) {
  }
  if (loaded) {
    ReadComponentTables(ComponentLoadedName);
    save();
    reload();
    ReadComponentTables(ComponentCopyName);
  }
  DropComponentDatabase(ComponentLoadedName);
  DropComponentDatabase(ComponentCopyName);
  unlink(ComponentCopyFile().c_str());
  FuzzCheck(adl::BLOBHandles().Count() == blocksBefore, "the loaded tables' BLOB blocks go with them");
  return 0;
}

}  // namespace

int FuzzComponentDatabaseStream(const uint8_t* data, std::size_t size) {
  return ComponentRoundTrip(
      data, size, [](adl::TADLMemoryStream& stream) { ComponentMemoryDatabase(ComponentLoadedName)->LoadDatabaseFromStream(stream); },
      [] { ComponentMemoryDatabase(ComponentLoadedName)->SaveDatabaseToFile(ComponentCopyFile(), u"", adl::caZLIB, 1, 4096); },
      [] { ComponentMemoryDatabase(ComponentCopyName)->LoadDatabaseFromFile(ComponentCopyFile(), u""); });
}

int FuzzComponentTablesStream(const uint8_t* data, std::size_t size) {
  return ComponentRoundTrip(
      data, size, [](adl::TADLMemoryStream& stream) { ComponentMemoryDatabase(ComponentLoadedName)->LoadAllTablesFromStream(stream); },
      [] { ComponentMemoryTable(ComponentLoadedName, u"")->SaveAllTablesToFile(ComponentCopyFile(), adl::caZLIB, 1, 4096); },
      [] { ComponentMemoryTable(ComponentCopyName, u"")->LoadAllTablesFromFile(ComponentCopyFile()); });
}

int FuzzComponentTableStream(const uint8_t* data, std::size_t size) {
  std::u16string name;
  return ComponentRoundTrip(
      data, size,
      [&](adl::TADLMemoryStream& stream) {
        auto table = ComponentMemoryTable(ComponentLoadedName, u"");
        table->LoadTableFromStream(stream);
        name = table->TableName();
      },
      [&] { ComponentMemoryTable(ComponentLoadedName, name)->SaveTableToFile(ComponentCopyFile(), adl::caBZIP, 1, 4096); },
      [] { ComponentMemoryTable(ComponentCopyName, u"")->LoadTableFromFile(ComponentCopyFile()); });
}

}  // namespace fuzz
