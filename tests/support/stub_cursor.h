// Bases for test doubles of the storage layer: a cursor and a session whose
// every abstract operation raises, so that a fake overrides only the
// operations its tests reach and a test that strays is told so.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/cursor/cursor.h"
#include "engine/core/cursor/owner_dataset.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/session/session.h"

namespace adl::test {

// Makes every operation of a cursor, a session and a dataset end in one raising function, so that
// derived fakes replace only what their tests use. A virtual call lands in the fake's override
// where there is one and otherwise here, where it throws std::logic_error; a handler that catches
// only EADLException lets that through. The noreturn mark is what allows the overrides with a
// result to have no return statement. Because destructors are noexcept by default, an unreplaced
// operation that raises out of one ends the test program instead of failing one test.
[[noreturn]] inline void NotUsed() { throw std::logic_error("not used by the tests"); }

// A dataset whose engine cursor is FHandle, for record filters; its other
// operations are not used.
class TStubDataset : public TADLCursorDataset {
public:
  // Stores the pointer without taking ownership: the class has no destructor that frees it, so the
  // cursor must stay alive for as long as Handle() is used.
  explicit TStubDataset(TADLCursor* handle) : FHandle(handle) {}
  void ClearAndGetCalcFields(uint8_t*) override { NotUsed(); }
  void ActivateFilters() override { NotUsed(); }
  void UpdateIndexDefinitions(TADLCursor&) override { NotUsed(); }
  // The one operation here that answers. It hands back the pointer unchecked, so a dataset built
  // over nullptr returns nullptr.
  TADLCursor* Handle() const override { return FHandle; }

  // Public and not const, so a test can point the same dataset at another cursor after
  // construction.
  TADLCursor* FHandle;
};

// Must stay a concrete class: TStubCommand creates it directly for the word CURSOR. A pure virtual
// added to TADLCursor therefore needs an override here too, or that make_unique stops compiling.
class TStubCursor : public TADLCursor {
public:
  void CreateTable(TADLFieldDefs*, TADLIndexDefs*, TADLConstraintDefs*) override { NotUsed(); }
  void DeleteTable(bool) override { NotUsed(); }
  void EmptyTable() override { NotUsed(); }
  void RenameTable(std::u16string_view) override { NotUsed(); }
  void AddForeignKey(const TADLConstraintDefForeignKey&) override { NotUsed(); }
  void DeleteConstraint(std::u16string_view, bool, bool) override { NotUsed(); }
  void LoadTableFromStream(rtl::TStream&) override { NotUsed(); }
  void SaveTableToStream(rtl::TStream&, TADLCompressionAlgorithm, uint8_t, int32_t, bool, bool) override {
    NotUsed();
  }
  std::u16string ExportTableToSQL(const TADLTableExportOptions&) override { NotUsed(); }
  void InternalInitFieldDefs() override { NotUsed(); }
  void OpenTableByFieldDefs(TADLFieldDefs*, TADLIndexDefs*, TADLConstraintDefs*) override { NotUsed(); }
  // TTestCursor closes itself from its destructor, which works because its own override is still
  // the active one there. Once destruction has reached this base class, a virtual call to
  // CloseTable would come here and raise.
  void CloseTable() override { NotUsed(); }
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode) override { NotUsed(); }
  bool IsRecordExists() override { NotUsed(); }
  int64_t GetRecordCount() override { NotUsed(); }
  void SetRecNo(int64_t) override { NotUsed(); }
  int64_t GetRecNo() override { NotUsed(); }
  void InternalEdit() override { NotUsed(); }
  void InternalCancel(bool) override { NotUsed(); }
  void InternalPost(bool) override { NotUsed(); }
  void InternalDelete() override { NotUsed(); }
  void DeleteVisibleRecords() override { NotUsed(); }
  void UpdateVisibleRecords(const TADLWideStringList&, std::span<const TADLVariant* const>, bool) override {
    NotUsed();
  }
  void AddIndex(const TADLIndexDef&) override { NotUsed(); }
  void DeleteIndex(std::u16string_view) override { NotUsed(); }
  void DeleteAllIndexes() override { NotUsed(); }
  std::u16string FindIndex(const TADLWideStringList*, const TADLWideStringList*, const TADLWideStringList*) override {
    NotUsed();
  }
  bool IsTemporaryTable() override { NotUsed(); }
  bool IsMemoryTable() override { NotUsed(); }
  // TTestCursor calls this after each change of its filter or range, so it has to override this
  // along with those operations. Left to this version, its SetFilter would raise after the new
  // expression had already been stored.
  void DisableRecordBitmap() override { NotUsed(); }
  void ApplyProjection(const TADLWideStringList&, const TADLWideStringList&) override { NotUsed(); }
  // Still raises in TTestCursor, which takes its filter through its own SetFilter instead.
  void ActivateFilters(std::u16string_view, bool, bool) override { NotUsed(); }
  void DeactivateFilters() override { NotUsed(); }
  bool Locate(std::u16string_view, const rtl::Variant&, bool, bool) override { NotUsed(); }
  bool FindKey(TADLSearchCondition) override { NotUsed(); }
  void ResetRange() override { NotUsed(); }
  void ApplyRange(uint8_t*, uint8_t*, int32_t, int32_t, bool, bool) override { NotUsed(); }
  void SetSQLFilter(std::unique_ptr<TADLExpressionBase>) override { NotUsed(); }
  int64_t LastAutoincValue(int32_t) override { NotUsed(); }
  void SetLastAutoincValue(int64_t, int32_t) override { NotUsed(); }
  TADLTableState GetTableState() override { NotUsed(); }
  void LockTable(bool) override { NotUsed(); }
  void UnlockTable(bool) override { NotUsed(); }

protected:
  std::unique_ptr<TADLStream> CreateBLOBStream(bool, int32_t, TADLBLOBOpenMode) override { NotUsed(); }
  void WriteBLOBStreamToRecordBuffer(int32_t, TADLStream&) override { NotUsed(); }
};

// TTestSession builds on this and replaces the transaction calls and the parsing of stored
// function parameters; the rest keeps raising there.
class TStubSession : public TADLBaseSession {
public:
  bool GetConnected() override { NotUsed(); }
  void SetConnected(bool) override { NotUsed(); }
  void FlushFileBuffers() override { NotUsed(); }
  double GetFormatVersion() override { NotUsed(); }
  int32_t GetTotalPageCount() override { NotUsed(); }
  int32_t GetFreePageCount() override { NotUsed(); }
  bool IsDatabaseEncrypted() override { NotUsed(); }
  bool IsDatabaseEncryptedByPassword() override { NotUsed(); }
  bool IsCryptoParamsValid() override { NotUsed(); }
  bool GetDatabaseExists() override { NotUsed(); }
  void GetTablesList(TADLWideStringList&) override { NotUsed(); }
  TADLTableInfoArray GetTablesInfo(bool) override { NotUsed(); }
  TADLTableState GetTableState(std::u16string_view) override { NotUsed(); }
  bool TableExists(std::u16string_view) override { NotUsed(); }
  std::u16string ExportDatabaseToSQL(const TADLDatabaseExportOptions&) override { NotUsed(); }
  void LoadDatabaseFromStream(rtl::TStream&) override { NotUsed(); }
  void SaveDatabaseToStream(rtl::TStream&, TADLCompressionAlgorithm, uint8_t, int32_t) override { NotUsed(); }
  void MakeExeDatabase(std::u16string_view, std::u16string_view) override { NotUsed(); }
  void RemoveDatabaseFromExe() override { NotUsed(); }
  bool IsArdavelDatabaseFile() override { NotUsed(); }
  bool GetInTransaction() override { NotUsed(); }
  void StartTransaction() override { NotUsed(); }
  void Commit(bool) override { NotUsed(); }
  // TTestSession declares a Rollback() with this same signature, which overrides this one even
  // without the override keyword. Changing the signature here and in the base would silently
  // separate the two.
  void Rollback() override { NotUsed(); }
  void CreateStoredFunction(std::u16string_view) override { NotUsed(); }
  // A fake that overrides just one of the two CreateStoredFunction overloads hides the other from
  // calls made through the fake's own type; calls through TADLBaseSession still find both.
  void CreateStoredFunction(TADLStoredFunction*, std::u16string_view) override { NotUsed(); }
  void ParseStoredFunction(TADLLexer&, TToken&, std::unique_ptr<TADLStoredFunction>&, std::u16string&) override {
    NotUsed();
  }
  void DropStoredFunction(std::u16string_view) override { NotUsed(); }
  void AlterStoredFunction(std::u16string_view, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunctionRename(std::u16string_view, std::u16string_view) override { NotUsed(); }
  bool ExecuteStoredFunction(std::u16string_view, TADLVariant&, TADLSQLParams*) override { NotUsed(); }
  std::u16string FindStoredFunction(std::u16string_view) override { NotUsed(); }
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view) override { NotUsed(); }
  // A session used to parse filters has to replace this: TTestSession returns nullptr, so that a
  // name in the filter is taken as a column.
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    NotUsed();
  }
  void GetStoredFunctions(rtl::TStrings&, rtl::TStrings&, bool) override { NotUsed(); }
  void GetStoredFunctions(TADLWideStringList&, TADLWideStringList&, bool) override { NotUsed(); }
  void ExportStoredFunctionsToSQL(std::u16string&) override { NotUsed(); }
  void CreateView(std::u16string_view, std::u16string_view, const TADLWideStringList*, bool,
                  std::u16string_view) override {
    NotUsed();
  }
  void DropView(std::u16string_view, bool) override { NotUsed(); }
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view) override { NotUsed(); }
  void CloseLocalSessionWithoutDatabase() override { NotUsed(); }
  // Tests over TTestSession construct their TTestCursor directly and open it with OpenOn, so they
  // do not need this.
  std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view, bool) override { NotUsed(); }
};

}  // namespace adl::test
