/*
 * Keeps single values in a temporary one-column table, finds them again through its index, and
 * opens other tables read-only to answer questions about their fields. A value table is built
 * through a TADLTable, but its rows are written, searched and read through the cursor with two raw
 * buffers. GotoKey and Insert only move the cursor and set FPositioned, and GetValue then reads
 * the record; First and Next read at once and set FEof. The factory hands both kinds of table to
 * the caller, who owns them.
 */
#include "engine/dataset/table/expr_table_factory.h"

#include <span>
#include <string>
#include <unordered_map>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/services/registry.h"
#include "engine/core/system/memory_manager.h"
#include "engine/core/value/variant.h"
#include "engine/dataset/dataset/dataset_messages.h"
#include "engine/dataset/table/table.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

constexpr std::u16string_view ValueFieldName = u"Expr";
// Used both to define the index and to select it, so the two must stay the same name.
constexpr std::u16string_view ValueIndexName = u"Index";

void FreeBuffer(uint8_t*& buffer) {
  // The memory manager clears the pointer it is given, here a local copy of type void*, so the
  // caller's pointer is cleared separately.
  void* block = buffer;
  EngineMemoryManager->FreeAndNilMem(block);
  buffer = nullptr;
}

class TTableValueTable : public TADLValueTable {
public:
  // The order matters: the column and index are defined before CreateTable, the index is selected
  // before Open, and the buffers can only be allocated once Open has provided a cursor.
  TTableValueTable(TADLAdvancedFieldType dataType, int32_t size, bool descending) : FTable(nullptr) {
    FTable.SetTemporary(true);
    FTable.ClearDefinitions();
    FTable.EditAdvFieldDefs().Add(ValueFieldName, dataType, size, false);
    rtl::TIndexOptions options;
    // The index direction decides the order in which First and Next deliver the values.
    if (descending) options.Include(rtl::ixDescending);
    FTable.IndexDefs().Add(std::u16string(ValueIndexName), std::u16string(ValueFieldName), options);
    FTable.CreateTable();
    FTable.SetIndexName(ValueIndexName);
    FTable.Open();
    // A constructor that throws gets no destructor call, so a buffer allocated before the failure
    // is freed here.
    rtl::OnFailure(
        [&] {
          FKeyBuffer = Cursor().AllocateKeyRecordBuffer();
          FRecordBuffer = Cursor().AllocateRecordBuffer();
        },
        [&] { FreeBuffers(); });
  }
  ~TTableValueTable() override {
    FreeBuffers();
    // The table's last cursor goes with it, and so does the table.
    try {
      // An exception leaving a destructor would end the program, so a failed close is swallowed.
      FTable.Close();
    } catch (const rtl::Exception&) {
    }
  }

  bool GotoKey(const TADLVariant& value) override {
    if (FRecordCount == 0) return false;
    TADLCursor& cursor = Cursor();
    // Clearing the buffer before the value is set is what lets KeyBytes compare values by their
    // bytes.
    cursor.InternalInitKeyBuffer(FKeyBuffer);
    cursor.SetFieldValue(value, 0, false, FKeyBuffer);
    KeyBytes(FKey);
    if (const auto known = FKnown.find(FKey); known != FKnown.end()) {
      // Puts the cursor on the remembered record without a search. Both end flags are cleared,
      // because they described the previous position.
      cursor.CurrentRecordID = known->second;
      cursor.FirstPosition = false;
      cursor.LastPosition = false;
      FPositioned = true;
      return true;
    }
    cursor.SetKeyBuffer(FKeyBuffer);
    cursor.SetKeyFieldCount(1);
    if (!cursor.FindKey(scEqual)) return false;
    // Past the limit, new values are still found through the index, just not remembered.
    if (FKnown.size() < MaxKnownValues) FKnown.emplace(FKey, cursor.CurrentRecordID);
    FPositioned = true;
    return true;
  }

  void Insert(const TADLVariant& value) override {
    TADLCursor& cursor = Cursor();
    cursor.InternalInitRecord(FRecordBuffer, true);
    cursor.SetFieldValue(value, 0, false, FRecordBuffer);
    cursor.SetCurrentRecordBuffer(FRecordBuffer);
    cursor.InternalInsert();
    cursor.InternalPost(true);
    // A failed post shows in the cursor's error code, so it is checked before the row is counted.
    if (cursor.ErrorCode() != 0) throw EADLException(10032, cursor.ErrorMessage());
    ++FRecordCount;
    FPositioned = true;
  }

  void First() override {
    // Positions the cursor without reading; the fetch after it loads the first row, or sets FEof
    // when the table is empty.
    Cursor().InternalFirst();
    Fetch(grmNext);
  }
  void Next() override { Fetch(grmNext); }
  bool Eof() override { return FEof; }

  void GetValue(TADLVariant& value) override {
    TADLCursor& cursor = Cursor();
    cursor.SetCurrentRecordBuffer(FRecordBuffer);
    // A search or an insert moved without reading the record.
    if (FPositioned) Fetch(grmCurrent);
    cursor.GetFieldValue(value, 0, false, true);
  }

private:
  TADLCursor& Cursor() const { return *FTable.Handle(); }

  void Fetch(TADLGetRecordMode mode) {
    TADLCursor& cursor = Cursor();
    cursor.SetCurrentRecordBuffer(FRecordBuffer);
    const TADLGetRecordResult result = cursor.GetRecordBuffer(mode);
    if (result == grrError) {
      // Gives the cursor the chance to raise its own error; the general message below is used only
      // if it returns.
      cursor.RaiseReadFailure();
      throw EADLException(10026, dsmsg::SCannotRetrieveRecord);
    }
    FEof = result != grrOK;
    // The buffer now matches the cursor, so GetValue need not read again.
    FPositioned = false;
  }

  void FreeBuffers() {
    if (FKeyBuffer != nullptr) FreeBuffer(FKeyBuffer);
    if (FRecordBuffer != nullptr) FreeBuffer(FRecordBuffer);
  }

  // The null flag and the stored bytes of the key buffer's value (the
  // buffer is cleared before each value, so equal values give equal bytes).
  void KeyBytes(std::string& key) const {
    const TADLConstRecordView view = Cursor().RecordView(static_cast<const uint8_t*>(FKeyBuffer));
    // The leading byte keeps null apart from a real value whose stored bytes happen to be the
    // same.
    key.assign(1, view.IsFieldNull(0) ? '\0' : '\1');
    const std::span<const uint8_t> bytes = view.FieldBytes(*Cursor().FieldDefs()->GetDef(0));
    key.append(bytes.begin(), bytes.end());
  }

  // Values the index found, by their bytes, with a record of each: equal
  // bytes are equal values whatever the collation, so a repeated value is
  // answered without searching the index again. Values of different bytes
  // may still be equal under the collation: what is not known here is asked
  // of the index. Bounded, as a table of many different values gains little.
  static constexpr std::size_t MaxKnownValues = 4096;
  // Entries are never removed: rows are only added here, not deleted, so a remembered record stays
  // in place.
  std::unordered_map<std::string, TADLRecordID> FKnown;
  std::string FKey;

  TADLTable FTable;
  uint8_t* FKeyBuffer = nullptr;
  uint8_t* FRecordBuffer = nullptr;
  bool FEof = true;
  bool FPositioned = false;
  // An empty table answers a search without asking the index.
  int64_t FRecordCount = 0;
};

class TTableReadOnlyTable : public TADLReadOnlyTable {
public:
  TTableReadOnlyTable(std::string_view sessionName, std::string_view databaseName, std::u16string_view tableName,
                      bool inMemory)
      : FTable(nullptr) {
    FTable.SetSessionName(sessionName);
    FTable.SetTableName(tableName);
    FTable.SetInMemory(inMemory);
    // An empty name leaves the component's own database setting untouched.
    if (!databaseName.empty()) FTable.SetDatabaseName(databaseName);
    FTable.SetReadOnly(true);
    FTable.Open();
  }
  ~TTableReadOnlyTable() override {
    try {
      FTable.Close();
    } catch (const rtl::Exception&) {
    }
  }

  bool FindField(std::u16string_view name, TADLAdvancedFieldType& dataType) override {
    const TADLAdvFieldDef* def = FTable.AdvFieldDefs().Find(name);
    // dataType is left unchanged when the field does not exist.
    if (def == nullptr) return false;
    dataType = def->DataType;
    return true;
  }
  int64_t LastAutoincValue(std::u16string_view fieldName) override { return FTable.LastAutoincValue(fieldName); }

private:
  TADLTable FTable;
};

}  // namespace

std::unique_ptr<TADLValueTable> TADLTableExprTables::CreateValueTable(TADLAdvancedFieldType dataType, int32_t size,
                                                                      bool descending) {
  return std::make_unique<TTableValueTable>(dataType, size, descending);
}

std::unique_ptr<TADLReadOnlyTable> TADLTableExprTables::OpenReadOnlyTable(std::string_view sessionName,
                                                                          std::string_view databaseName,
                                                                          std::u16string_view tableName,
                                                                          bool inMemory) {
  return std::make_unique<TTableReadOnlyTable>(sessionName, databaseName, tableName, inMemory);
}

void RegisterExprTableFactory() {
  TADLServices::Register<TADLExprTableFactory>(std::make_unique<TADLTableExprTables>());
}

// Registering null takes the factory out of the registry.
void UnregisterExprTableFactory() { TADLServices::Register<TADLExprTableFactory>(nullptr); }

}  // namespace adl
