// A disk table's metadata and most-updated-data streams from any bytes,
// loaded into an open table of a real database file (the tests' usual
// table with 30 rows, made once per process; its file is unlinked at once).
// Whatever loads must save to bytes that load and save the same; a loaded
// page map is counted and scanned, reading only pages of the file. After
// each input the table's own streams are loaded back.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "fuzz/fuzz_targets.h"
#include "rtl/text/code_page.h"
#include "support/disk_tables.h"

namespace fuzz {
namespace {

constexpr int CursorScanSteps = 60;

struct TFuzzTable {
  adl::test::TDiskFile* File = nullptr;
  adl::test::TDiskCursor* Cursor = nullptr;
  adl::TADLDiskTableData* Table = nullptr;
  std::vector<uint8_t> MetaData;
  std::vector<uint8_t> MostUpdatedData;
};

std::vector<uint8_t> BytesOf(adl::TADLMemoryStream& stream) {
  return std::vector<uint8_t>(stream.Buffer(), stream.Buffer() + stream.Size());
}

// Made on first use and kept for the process (its file is gone already).
TFuzzTable& FuzzTable() {
  static TFuzzTable* const table = [] {
    StartFuzzTableEngine();
    std::string pattern = (std::filesystem::temp_directory_path() / "adl-fuzz-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string name = dir + "/fuzz.adb";
    auto* result = new TFuzzTable;
    result->File = new adl::test::TDiskFile(rtl::Utf8ToWide(name), true, true);
    result->Table = &result->File->CreateTable(u"T");
    result->Cursor = new adl::test::TDiskCursor(&result->File->Session, u"T", true);
    result->Cursor->Open(*result->Table);
    for (int32_t i = 0; i < 30; ++i)
      adl::test::InsertRow(*result->Table, *result->Cursor,
                           {0, "row " + std::to_string(i), i % 4 == 0 ? std::string(300 * i, 'x') : "", i});
    adl::TADLMemoryStream metadata;
    result->Table->SaveMetaDataToStream(metadata);
    result->MetaData = BytesOf(metadata);
    adl::TADLMemoryStream mostUpdated;
    result->Table->SaveMostUpdatedDataToStream(mostUpdated);
    result->MostUpdatedData = BytesOf(mostUpdated);
    ::unlink(name.c_str());
    ::rmdir(dir.c_str());
    return result;
  }();
  return *table;
}

void Fill(adl::TADLMemoryStream& stream, const uint8_t* data, std::size_t size) {
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
}

// save(load(save(x))) == save(x) for what loaded.
template <typename Save, typename Load>
void CheckRoundTrip(Save save, Load load, const char* what) {
  adl::TADLMemoryStream first;
  save(first);
  first.SetPosition(0);
  load(first);
  adl::TADLMemoryStream second;
  save(second);
  FuzzCheck(BytesOf(first) == BytesOf(second), what);
}

}  // namespace

int FuzzDiskTableMetaData(const uint8_t* data, std::size_t size) {
  TFuzzTable& fuzz = FuzzTable();
  adl::TADLDiskTableData& table = *fuzz.Table;
  Try([&] {
    adl::TADLMemoryStream stream;
    Fill(stream, data, size);
    table.LoadMetaDataFromStream(stream);
    CheckRoundTrip([&](adl::TADLMemoryStream& s) { table.SaveMetaDataToStream(s); },
                   [&](adl::TADLMemoryStream& s) { table.LoadMetaDataFromStream(s); }, "metadata round trip");
  });
  adl::TADLMemoryStream own;
  Fill(own, fuzz.MetaData.data(), fuzz.MetaData.size());
  table.LoadMetaDataFromStream(own);
  return 0;
}

int FuzzDiskTableMostUpdatedData(const uint8_t* data, std::size_t size) {
  TFuzzTable& fuzz = FuzzTable();
  adl::TADLDiskTableData& table = *fuzz.Table;
  const int32_t session = fuzz.File->Session.SessionID();
  Try([&] {
    adl::TADLMemoryStream stream;
    Fill(stream, data, size);
    table.LoadMostUpdatedDataFromStream(stream);
    CheckRoundTrip([&](adl::TADLMemoryStream& s) { table.SaveMostUpdatedDataToStream(s); },
                   [&](adl::TADLMemoryStream& s) { table.LoadMostUpdatedDataFromStream(s); },
                   "most-updated data round trip");
    table.RecordManager()->GetRecordCount();
    std::vector<uint8_t> record(static_cast<std::size_t>(table.GetRecordBufferSize()));
    adl::TADLNavigationInfo scan;
    scan.SessionID = session;
    scan.GetRecordMode = adl::grmNext;
    scan.RecordBuffer = record.data();
    scan.FirstPosition = true;
    for (int step = 0; step < CursorScanSteps; ++step) {
      scan.GetRecordResult = adl::grrError;
      Try([&] { table.RecordManager()->GetRecordBuffer(scan); });
      if (scan.GetRecordResult != adl::grrOK) break;
    }
  });
  table.CancelChanges();
  adl::TADLMemoryStream own;
  Fill(own, fuzz.MostUpdatedData.data(), fuzz.MostUpdatedData.size());
  table.LoadMostUpdatedDataFromStream(own);
  return 0;
}

}  // namespace fuzz
