// TADLTable: table streams and files, import from and export to any
// dataset, and the SQL script of the table.
//
// A file is saved beside its target and put in the target's place only
// when complete (rtl/file/safe_replace.h): a save that fails or is aborted
// leaves the previous file whole.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/file_stream.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/dataset/table/record_copy.h"
#include "engine/dataset/table/table.h"
#include "engine/dataset/table/table_operation_messages.h"
#include "engine/dataset/table/table_operations.h"
#include "rtl/base/scope_guard.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/safe_replace.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

// The name a file form opens: the 8-bit one when given.
std::u16string FileNameOf(std::string_view fileName, std::u16string_view fileNameUnicode) {
  // If both names are given, the Unicode one is ignored; if neither is, the result is an empty
  // string.
  return !fileName.empty() ? rtl::AnsiToWide(fileName) : std::u16string(fileNameUnicode);
}

// Formats in UTF-16 and appends the 8-bit result. Text already in the log stays, so several
// operations can share one log.
void AppendLog(std::string& log, std::u16string_view message, std::u16string_view text) {
  log += rtl::WideToAnsi(rtl::Format(message, {std::u16string(text)}));
}

// Files are read with others kept from writing, and written as a new file
// beside the old one that takes its place only when complete.
void LoadFromFile(const std::u16string& fileName, const std::function<void(rtl::TStream&)>& load) {
  TADLFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  load(stream);
}

void SaveToFile(const std::u16string& fileName, const std::function<void(rtl::TStream&)>& save) {
  rtl::TFileReplacement replacement(fileName);
  {
    // The inner block closes the stream before the replacement is committed. The stream holds the
    // new file exclusively, and its last data must be written out before the file takes the
    // target's place.
    TADLFileStream stream(replacement.Name(), rtl::fmOpenReadWrite | rtl::fmShareExclusive);
    save(stream);
  }
  // Reached only when save returned normally. An exception from it passes this line, so the target
  // is not replaced.
  replacement.Commit();
}

// Framework types the engine stores another way.
void AdjustImportedFieldDefs(rtl::TFieldDefs& fieldDefs) {
  // Changes the types in place and leaves the rest of each definition alone; a type not named here
  // passes through unchanged. ImportTable uses this only for sources that are not engine datasets.
  for (int i = 0; i < fieldDefs.Count(); ++i) {
    rtl::TFieldDef& def = *fieldDefs[i];
    switch (def.DataType()) {
      case rtl::ftBCD: def.SetDataType(rtl::ftFloat); break;
      case rtl::ftString: def.SetDataType(rtl::ftFixedChar); break;
      case rtl::ftOraBlob: def.SetDataType(rtl::ftBlob); break;
      case rtl::ftOraClob: def.SetDataType(rtl::ftMemo); break;
      default: break;
    }
  }
}

}  // namespace

// ---- Table streams and files -----------------------------------------------

void TADLTable::LoadTableFromStream(rtl::TStream& stream) {
  CheckInactive();
  std::u16string loadedName;
  // The first true asks for the read-only check, since loading writes to the database. The cursor
  // lives only for this call, so the name the table was loaded under is copied out inside the
  // callback.
  TADLTableOperations::RunOnCursor(*this, true, true, 10923, [&](TADLCursor& cursor) {
    cursor.LoadTableFromStream(stream);
    loadedName = cursor.TableName();
  });
  // Set only after the load succeeded: if it throws, the component keeps its previous table name.
  SetTableName(loadedName);
}

void TADLTable::SaveTableToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                                  uint8_t compressionMode, int32_t blockSize) {
  CheckInactive();
  // No read-only check here, unlike in LoadTableFromStream, so a table of a read-only database can
  // still be saved.
  TADLTableOperations::RunOnCursor(*this, false, true, 10924, [&](TADLCursor& cursor) {
    // Saving must not drop a temporary table when its cursor closes.
    cursor.Flags().CreateTableStarted = true;
    cursor.SaveTableToStream(stream, CompressionAlgorithmFromOrdinal(compressionAlgorithm), compressionMode,
                             blockSize, false, false);
  });
}

void TADLTable::LoadTableFromFile(std::string_view fileName, std::u16string_view fileNameUnicode) {
  LoadFromFile(FileNameOf(fileName, fileNameUnicode), [&](rtl::TStream& stream) { LoadTableFromStream(stream); });
}

void TADLTable::SaveTableToFile(std::string_view fileName, TCompressionAlgorithm compressionAlgorithm,
                                uint8_t compressionMode, int32_t blockSize, std::u16string_view fileNameUnicode) {
  // SaveTableToStream checks that the table is closed only after the new file has been opened. If
  // that check throws, nothing is committed and the previous file stays.
  SaveToFile(FileNameOf(fileName, fileNameUnicode), [&](rtl::TStream& stream) {
    SaveTableToStream(stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

// ---- Collections of table streams -------------------------------------------

void TADLTable::LoadAllTablesFromStream(rtl::TStream& stream) {
  CheckInactive();
  // Works on the whole database and not on a table cursor: this component only supplies the
  // database and has to be closed. Its table name is not changed, whatever tables the stream
  // brings.
  TADLTableOperations::WithOpenedDatabase(*this, 11341,
                                          [&](TADLDatabase& database) { database.LoadAllTablesFromStream(stream); });
}

void TADLTable::LoadAllTablesFromFile(std::string_view fileName, std::u16string_view fileNameUnicode) {
  LoadFromFile(FileNameOf(fileName, fileNameUnicode), [&](rtl::TStream& stream) { LoadAllTablesFromStream(stream); });
}

void TADLTable::SaveTablesToStream(const TADLWideStringList* tableList, rtl::TStream& stream,
                                   TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                                   int32_t blockSize) {
  CheckInactive();
  TADLTableOperations::WithOpenedDatabase(*this, 11608, [&](TADLDatabase& database) {
    database.SaveTablesToStream(tableList, stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

void TADLTable::SaveTablesToFile(const TADLWideStringList* tableList, std::string_view fileName,
                                 TCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                                 int32_t blockSize, std::u16string_view fileNameUnicode) {
  SaveToFile(FileNameOf(fileName, fileNameUnicode), [&](rtl::TStream& stream) {
    SaveTablesToStream(tableList, stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

void TADLTable::SaveAllTablesToStream(rtl::TStream& stream, TCompressionAlgorithm compressionAlgorithm,
                                      uint8_t compressionMode, int32_t blockSize) {
  CheckInactive();
  TADLTableOperations::WithOpenedDatabase(*this, 11340, [&](TADLDatabase& database) {
    database.SaveAllTablesToStream(stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

void TADLTable::SaveAllTablesToFile(std::string_view fileName, TCompressionAlgorithm compressionAlgorithm,
                                    uint8_t compressionMode, int32_t blockSize, std::u16string_view fileNameUnicode) {
  SaveToFile(FileNameOf(fileName, fileNameUnicode), [&](rtl::TStream& stream) {
    SaveAllTablesToStream(stream, compressionAlgorithm, compressionMode, blockSize);
  });
}

// ---- Import and export -------------------------------------------------------

bool TADLTable::ImportTable(rtl::TDataSet& source, std::string& log) {
  // The log may arrive with text from earlier calls, so success is judged by whether it grew and
  // not by whether it is empty. With "A" on entry, "A" at the end gives true, and "A" plus a copy
  // message gives false.
  const std::string savedLog = log;
  CheckInactive();
  // Old definitions go first, so that CreateTable builds the table from the source's definitions
  // alone. They are gone even when the creation then fails.
  IndexDefs().Clear();
  EditAdvIndexDefs().Clear();
  FieldDefs()->Clear();
  EditAdvFieldDefs().Clear();
  EditForeignKeyDefs().Clear();
  if (const auto* engineSource = dynamic_cast<const TADLDataSet*>(&source)) {
    AssignDefinitions(*engineSource);
  } else {
    // Any other dataset supplies only its field definitions; the index and foreign key definitions
    // stay cleared.
    FieldDefs()->Assign(*source.FieldDefs());
    AdjustImportedFieldDefs(*FieldDefs());
  }
  // A failed creation is reported through the log and the result, not thrown. The table has not
  // been opened yet, so there is nothing to close.
  try {
    CreateTable();
  } catch (const rtl::Exception& e) {
    AppendLog(log, tblmsg::SImportCreate, e.Message());
    return false;
  }
  Open();
  if (Handle() == nullptr) throw EADLException(10259, dsmsg::SNilPointer);
  // The second callable runs after the copy, also when the copy throws, so the table opened above
  // does not stay open.
  rtl::Finally(
      [&] {
        std::u16string copyLog;
        // Problems the copy writes into copyLog do not throw. They turn the result to false, while
        // the table just created is kept.
        CopyDataSetRecords(source, *this, true, tbopImport, true, nullptr, copyLog);
        if (!copyLog.empty()) AppendLog(log, tblmsg::SImportCopy, copyLog);
      },
      [&] {
        // A temporary table outlives this close: it was made to be used.
        if (Temporary() && Handle() != nullptr) Handle()->Flags().CreateTableStarted = true;
        Close();
      });
  return log == savedLog;
}

// Drops the messages; the caller learns only whether the import went through without any.
bool TADLTable::ImportTable(rtl::TDataSet& source) {
  std::string log;
  return ImportTable(source, log);
}

bool TADLTable::ExportTable(rtl::TDataSet& destination, const std::function<void()>& createTable, std::string& log) {
  const std::string savedLog = log;
  const bool wasActive = Active();
  destination.Close();
  rtl::TBookmark bookmark;
  // Taken before the close below, which loses the current position. The bookmark stays empty if
  // the table was closed on entry.
  if (wasActive) bookmark = GetBookmark();
  Close();
  Open();
  if (Handle() == nullptr) throw EADLException(10262, dsmsg::SNilPointer);
  // The definitions must be in the destination before createTable runs, so that the callback can
  // create the table from them. An engine table takes the advanced definitions, any other dataset
  // the framework's.
  if (auto* table = dynamic_cast<TADLTable*>(&destination)) table->EditAdvFieldDefs().Assign(AdvFieldDefs());
  else destination.FieldDefs()->Assign(*FieldDefs());
  try {
    // An empty callback skips the creation, and the destination is opened as it stands.
    if (createTable) createTable();
  } catch (const rtl::Exception& e) {
    AppendLog(log, tblmsg::SExportCreate, e.Message());
    return false;
  }
  try {
    destination.Open();
  } catch (const rtl::Exception& e) {
    AppendLog(log, tblmsg::SExportOpen, e.Message());
    return false;
  }
  std::u16string copyLog;
  CopyDataSetRecords(*this, destination, true, tbopExport, true, nullptr, copyLog);
  if (!copyLog.empty()) AppendLog(log, tblmsg::SExportCopy, copyLog);
  // The state on entry comes back: a closed table is closed again, an open one returns to its old
  // record. The bookmark dates from before the reopening, hence the validity test.
  if (!wasActive) Close();
  else if (!bookmark.empty() && BookmarkValid(bookmark)) GotoBookmark(bookmark);
  return log == savedLog;
}

bool TADLTable::ExportTable(rtl::TDataSet& destination, const std::function<void()>& createTable) {
  std::string log;
  return ExportTable(destination, createTable, log);
}

std::u16string TADLTable::ExportTableToSQL(const TADLTableExportOptions& options) {
  const bool wasActive = Active();
  if (!wasActive) Open();
  // The script is built while the table is open, because Handle() belongs to the open table. The
  // close then runs also on failure, and only if this call did the opening.
  return rtl::Finally([&] { return Handle()->ExportTableToSQL(options); },
                      [&] {
                        if (!wasActive) Close();
                      });
}

// This table is the destination and the rows come from source. Progress goes to this table's own
// handler, and the count has to be read after Execute, while the local mover still exists.
int64_t TADLTable::BatchMove(TADLDataSet& source, TADLBatchMode mode) {
  TADLBatchMove move(nullptr);
  move.SetDestination(this);
  move.SetSource(&source);
  move.SetMode(mode);
  move.OnProgress = FOnProgress;
  move.Execute();
  return move.MovedCount();
}

}  // namespace adl
