#include "engine/storage/maintenance/database_rebuild.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/strings.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/database/session_crypto_params.h"
#include "engine/storage/maintenance/table_copier.h"
#include "engine/storage/page/undo_file.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "rtl/file/file_handle.h"
#include "rtl/file/file_system.h"
#include "rtl/file/safe_replace.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format.h"

namespace adl {

namespace {

constexpr int32_t RebuildNotExclusiveCode = 10743;
constexpr int32_t NoTableCopierCode = 10744;

std::u16string FileNameInUse(const TADLBaseSession& session) {
  return session.DatabaseFileNameUnicode().empty() ? rtl::AnsiToWide(session.DatabaseFileName())
                                                   : session.DatabaseFileNameUnicode();
}

// Puts the source's ReadOnly back and disconnects both sessions when the
// run ends, whichever way it ends; a run that went through closed them
// itself, with its failures logged.
class TRunGuard {
public:
  TRunGuard(TADLBaseSession& source, TADLBaseSession& target)
      : FSource(source), FTarget(target), FReadOnly(source.ReadOnly()) {
    FSource.SetReadOnly(true);
  }
  ~TRunGuard() {
    for (TADLBaseSession* session : {&FTarget, &FSource}) {
      try {
        session->SetConnected(false);
      } catch (const rtl::Exception&) {
        // The run has failed already and said why; the new file goes anyway.
      }
    }
    FSource.SetReadOnly(FReadOnly);
  }
  TRunGuard(const TRunGuard&) = delete;
  TRunGuard& operator=(const TRunGuard&) = delete;

private:
  TADLBaseSession& FSource;
  TADLBaseSession& FTarget;
  bool FReadOnly;
};

class TDatabaseRebuild {
public:
  TDatabaseRebuild(TADLBaseSession& source, TADLBaseSession& target, const TADLRebuildParams& params,
                   std::string& log)
      : FSource(source), FTarget(target), FParams(params), FLog(log), FSourceName(FileNameInUse(source)) {}

  bool Run();

private:
  bool Repairing() const { return FParams.Operation == dbopRepair; }
  void Log(std::u16string_view format, std::initializer_list<rtl::FormatArg> args) {
    FLog += rtl::WideToAnsi(rtl::Format(format, args));
  }
  // Runs one step of the rebuild; a failure is logged with format (the
  // file's name and the failure's message) and gives false.
  bool Step(std::u16string_view format, const std::u16string& fileName, const std::function<void()>& action);
  // False when the handler asks to abort.
  bool Progress(double progress);
  void ConfigureTarget(const std::u16string& fileName);
  void SortNames(const TADLWideStringList& names);
  void CopyStoredFunctions();
  // False when the run must stop: a table failed outside a repair, or an
  // abort.
  bool CopyTables(TADLTableCopier& copier);
  // A copy reads every page of the old file once and writes every page of
  // the new one once: neither is asked for again, so what the copy has
  // read and written leaves the caches as it goes instead of piling up
  // until the cache manager's next pass.
  void ReleaseUnusedPages();
  void AddForeignKeys();
  void CreateViews();
  // Gives the original file a second name and logs it; returns the name.
  // A repair saves tables one by one: the part of an interrupted change
  // that reached some of them would pass for sound. Logs the tables the
  // change marked and answers whether there are any.
  bool NameInterruptedChange();
  // A repair reads the file read-only, which takes nothing back: a change
  // left interrupted with a whole undo file is taken back first, so that
  // each table is saved with the change or without it. False when the
  // take-back failed part-way (logged).
  bool TakeBackInterruptedChanges();
  std::u16string KeepDamagedOriginal();
  // The old file's undo files: beside its kept copy, else deleted.
  void SetAsideUndoFiles(const std::u16string& kept);

  TADLBaseSession& FSource;
  TADLBaseSession& FTarget;
  const TADLRebuildParams& FParams;
  std::string& FLog;
  std::u16string FSourceName;
  std::vector<std::u16string> FTables;
  std::vector<std::u16string> FViews;
  // Per table, in FTables' order, the foreign keys its copy handed back.
  std::vector<std::unique_ptr<TADLConstraintDefs>> FForeignKeys;
  bool FLost = false;
};

bool TDatabaseRebuild::Step(std::u16string_view format, const std::u16string& fileName,
                            const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const rtl::Exception& e) {
    Log(format, {fileName, e.Message()});
    return false;
  }
}

bool TDatabaseRebuild::Progress(double progress) {
  bool abort = false;
  if (FParams.OnProgress) FParams.OnProgress(progress, FParams.Operation, abort);
  return !abort;
}

void TDatabaseRebuild::ConfigureTarget(const std::u16string& fileName) {
  FTarget.SetDatabaseName(GenerateUniqueName("TempDatabase"));
  FTarget.SetSessionName(FSource.SessionName());
  FTarget.SetDatabaseFileName("");
  FTarget.SetDatabaseFileNameUnicode(fileName);
  FTarget.SetExclusive(true);
  FTarget.SetReadOnly(false);
  FTarget.SetInMemory(false);
  FTarget.SetTemporary(false);
  FTarget.Options() = FParams.Options;
  // The new database is filled in order: a table has room only on the pages
  // its last page map covers, and a search of the others for room is time
  // lost on every value. The option is the session's, not the file's.
  FTarget.Options().RandomSearchRetryCount = 1;
  FTarget.LockParams() = FSource.LockParams();
  if (auto* crypto = dynamic_cast<TADLSessionCryptoParams*>(&FTarget)) crypto->CryptoParams() = FParams.CryptoInfo;
}

void TDatabaseRebuild::SortNames(const TADLWideStringList& names) {
  for (int32_t i = 0; i < names.Count(); ++i) {
    const std::u16string name = names.Strings(i);
    (FSource.FindView(name) != nullptr ? FViews : FTables).push_back(name);
  }
}

void TDatabaseRebuild::CopyStoredFunctions() {
  TADLWideStringList names, scripts;
  try {
    FSource.GetStoredFunctions(names, scripts, false);
  } catch (const rtl::Exception&) {
    return;  // a database without stored functions to copy
  }
  for (int32_t i = 0; i < scripts.Count(); ++i) {
    try {
      FTarget.CreateStoredFunction(scripts.Strings(i));
    } catch (const rtl::Exception&) {
      // A function whose script no longer parses is left out.
    }
  }
}

bool TDatabaseRebuild::CopyTables(TADLTableCopier& copier) {
  const auto count = static_cast<double>(FTables.size());
  for (std::size_t i = 0; i < FTables.size(); ++i) {
    FForeignKeys.push_back(std::make_unique<TADLConstraintDefs>());
    bool copied = false;
    // An abort asked for within a table ends the whole run, a repair's too.
    bool aborted = false;
    TADLRepairProgress tableProgress = [&](double progress, bool& abort) {
      ReleaseUnusedPages();
      if (!FParams.OnTableProgress) return;
      FParams.OnTableProgress(FTables[i], progress, abort);
      aborted = aborted || abort;
    };
    try {
      copied = copier.CopyTable(FSource, FTables[i], FTarget, FLog, *FForeignKeys.back(), tableProgress);
    } catch (const rtl::Exception& e) {
      FLog.append(rtl::WideToAnsi(e.Message())).append(CRLF);
    }
    if (aborted) return false;
    if (!copied) {
      if (!Repairing()) return false;
      FLost = true;
    }
    if (!Progress(static_cast<double>(i + 1) * 100 / count)) return false;
  }
  return true;
}

void TDatabaseRebuild::ReleaseUnusedPages() {
  for (TADLBaseSession* session : {&FSource, &FTarget})
    if (auto* local = dynamic_cast<TADLLocalSession*>(session); local != nullptr && local->DatabaseData() != nullptr)
      local->DatabaseData()->ReleaseUnusedPages();
}

void TDatabaseRebuild::AddForeignKeys() {
  for (std::size_t i = 0; i < FTables.size(); ++i) {
    const TADLConstraintDefs& keys = *FForeignKeys[i];
    if (keys.Count() == 0) continue;
    std::unique_ptr<TADLCursor> cursor;
    std::u16string openFailure;
    try {
      cursor = FTarget.CreateCursor(FTables[i], false);
      cursor->Flags().Exclusive = true;
      cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    } catch (const rtl::Exception& e) {
      openFailure = e.Message();
    }
    for (int32_t k = 0; k < keys.Count(); ++k) {
      const auto* key = dynamic_cast<const TADLConstraintDefForeignKey*>(keys.GetDef(k));
      if (key == nullptr) continue;
      std::u16string failure = openFailure;
      if (failure.empty()) {
        try {
          cursor->AddForeignKey(*key);
        } catch (const rtl::Exception& e) {
          failure = e.Message();
        }
      }
      if (!failure.empty()) Log(msg::SRebuildCannotAddForeignKey, {key->Name(), FTables[i], failure});
    }
    if (cursor) cursor->CloseTable();
  }
}

void TDatabaseRebuild::CreateViews() {
  std::vector<std::unique_ptr<TADLViewDef>> views;
  for (const std::u16string& name : FViews) {
    try {
      if (std::unique_ptr<TADLViewDef> view = FSource.FindView(name)) views.push_back(std::move(view));
    } catch (const rtl::Exception& e) {
      Log(msg::SRebuildCannotCreateView, {name, e.Message()});
    }
  }
  FLog += rtl::WideToAnsi(RecreateViews(FTarget, views));
}

constexpr std::u16string_view SRebuildChangeInterrupted =
    u"Tables '%s' were interrupted together in one change, which may be partly present in them and cannot be "
    u"taken back: what could be read is saved, the change may be there in part\r\n";

bool TDatabaseRebuild::NameInterruptedChange() {
  // The flag a change keeps set on its tables while their pages are being
  // written; the open has taken back every change whose undo file was whole.
  constexpr uint16_t ChangeInProgressFlag = 1;
  std::u16string interrupted;
  for (const std::u16string& name : FTables) {
    if ((FSource.GetTableState(name).TableFailureFlags & ChangeInProgressFlag) == 0) continue;
    if (!interrupted.empty()) interrupted += u"', '";
    interrupted += name;
  }
  if (interrupted.empty()) return false;
  Log(SRebuildChangeInterrupted, {interrupted});
  return true;
}

constexpr std::u16string_view SRebuildChangeTakenBack =
    u"A change interrupted by a process that ended was taken back from its undo file\r\n";
constexpr std::u16string_view SRebuildCannotTakeBack =
    u"The interrupted change in '%s' could not be taken back: %s\r\n";

bool TDatabaseRebuild::TakeBackInterruptedChanges() {
  if (TADLUndoFile::FilesOf(FSourceName).empty()) return true;
  try {
    // Exclusive, as the repair's own open: nobody else has the file open.
    rtl::TFileHandle file(FSourceName, rtl::TFileMode{rtl::faReadWrite, rtl::fsExclusive, rtl::fcOpenExisting});
    TADLUndoFile::TTarget target;
    // The kept bytes are as stored (encrypted pages encrypted), at their
    // places in the file.
    target.Write = [&file](int64_t position, std::span<const uint8_t> bytes) {
      file.Write(bytes.data(), static_cast<int64_t>(bytes.size()), position);
    };
    target.Flush = [&file] { file.Flush(); };
    // The pages the change took stay in use, owned by nothing: the rebuilt
    // file leaves them behind.
    target.FreePages = [](const std::vector<int32_t>&) {};
    if (TADLUndoFile::RollBackOrphans(FSourceName, target) == TADLUndoFile::rbRolledBack)
      Log(SRebuildChangeTakenBack, {});
    return true;
  } catch (const rtl::Exception& e) {
    Log(SRebuildCannotTakeBack, {FSourceName, e.Message()});
    return false;
  }
}

constexpr std::u16string_view SRebuildUndoFileKept = u"The undo file '%s' of the replaced file was kept as '%s'\r\n";

void TDatabaseRebuild::SetAsideUndoFiles(const std::u16string& kept) {
  for (const auto& [from, to] : TADLUndoFile::SetAsideOrphans(FSourceName, kept)) Log(SRebuildUndoFileKept, {from, to});
}

std::u16string TDatabaseRebuild::KeepDamagedOriginal() {
  std::u16string kept;
  do {
    kept = FSourceName + u"_DAMAGED_" + rtl::AnsiToWide(GenerateUniqueName(""));
  } while (rtl::FileExists(kept));
  // A second name for the original: the swap then takes only the first.
  rtl::CreateHardLink(FSourceName, kept);
  Log(msg::SRebuildDamagedKept, {kept});
  return kept;
}

bool TDatabaseRebuild::Run() {
  FLog.clear();
  if (FParams.Operation != dbopCopy && !FSource.Exclusive())
    throw EADLException(RebuildNotExclusiveCode, msg::SDatabaseNotExclusive, {FSource.DatabaseName()});
  const bool lowLevel = Repairing() && FParams.UseLowLevelTableAccess;
  TADLRepairTableCopier repairCopier;
  TADLTableCopier* copier = lowLevel ? &repairCopier : TADLServices::Find<TADLTableCopier>();
  if (copier == nullptr) throw EADLException(NoTableCopierCode, msg::SNilPointer);

  const bool copying = FParams.Operation == dbopCopy;
  // Before the run makes the source read-only; a source the caller opens
  // read-only is left as it is.
  const bool takenBack = !Repairing() || FSource.ReadOnly() || TakeBackInterruptedChanges();
  // Declared before the guard: the new file goes only after both sessions
  // let go of their files.
  rtl::TFileReplacement replacement(copying ? FParams.NewFileName : FSourceName);
  TRunGuard guard(FSource, FTarget);
  const std::u16string& newName = replacement.Name();
  ConfigureTarget(newName);
  if (!Step(msg::SRebuildCannotCreate, newName, [&] { FTarget.CreateDatabase(); })) return false;
  if (!Step(msg::SRebuildCannotOpen, FSourceName, [&] { FSource.SetConnected(true); })) return false;
  TADLWideStringList names;
  if (!Step(msg::SRebuildCannotGetTables, FSourceName, [&] { FSource.GetTablesList(names); })) return false;
  SortNames(names);
  // Saved all the same, but never reported as sound.
  const bool interrupted = Repairing() && (NameInterruptedChange() || !takenBack);
  if (interrupted) FLost = true;
  if (!Progress(0)) {
    Log(msg::SRebuildAborted, {});
    return false;
  }
  if (!Step(msg::SRebuildCannotOpen, newName, [&] { FTarget.SetConnected(true); })) return false;
  CopyStoredFunctions();
  if (!CopyTables(*copier)) {
    Log(msg::SRebuildAborted, {});
    return false;
  }
  AddForeignKeys();
  CreateViews();
  if (!Step(msg::SRebuildCannotClose, newName, [&] { FTarget.SetConnected(false); })) return false;
  if (!Step(msg::SRebuildCannotClose, FSourceName, [&] { FSource.SetConnected(false); })) return false;
  const std::u16string kept = Repairing() && FLost ? KeepDamagedOriginal() : std::u16string();
  try {
    replacement.Commit();
  } catch (const rtl::Exception&) {
    // The original keeps its own name; the second one would only linger.
    if (!kept.empty()) rtl::DeleteFile(kept);
    throw;
  }
  if (!copying) SetAsideUndoFiles(kept);
  Progress(100);
  return !interrupted;
}

}  // namespace

bool RebuildDatabase(TADLBaseSession& source, TADLBaseSession& target, const TADLRebuildParams& params,
                     std::string& log) {
  return TDatabaseRebuild(source, target, params, log).Run();
}

}  // namespace adl
