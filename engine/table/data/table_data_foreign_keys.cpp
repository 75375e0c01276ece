// TADLTableData: the record checks that reach the table's indexes and the
// related tables of its foreign keys, and the key actions a change of a
// referenced record runs in the referencing tables.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/record/search_condition.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/variant.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/partner_cursor.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {

// ---- Checks of the record being stored ---------------------------------------

bool TADLTableData::IsUniqueConstraintFailed(int32_t sessionID, int32_t indexID, uint8_t* newRecordBuffer,
                                             uint8_t* oldRecordBuffer, bool toInsert,
                                             const TADLRecordID& /*currentRecordID*/) {
  // An empty table holds nothing to collide with, so the answer is false without opening the
  // index.
  if (InternalGetRecordCount() == 0) return false;
  TADLIndex& index = FIndexManager->OpenIndex(indexID);
  // Both index calls answer whether the record may go in, hence the negation: true from here means
  // the constraint failed. An insert passes the new record alone, an update passes the old one as
  // well.
  return toInsert ? !index.PrepareInsertRecord(sessionID, newRecordBuffer)
                  : !index.CanUpdateRecord(sessionID, oldRecordBuffer, newRecordBuffer);
}

// Counts the NULL columns of the key in the cursor's current record and lets the match type
// decide. True means the key counts as NULL and needs no search. A caller must test
// matchFullViolated first, since a half-filled full key returns false here. With columns (5, NULL)
// the default match gives true, a full match gives false with matchFullViolated set, and a partial
// match gives false, so the search goes on with the 5.
bool TADLTableData::IsForeignKeyNull(TADLCursor& cursor, const TADLConstraintDefForeignKeyAction& constraintDef,
                                     bool& matchFullViolated) {
  // Cleared up front, because the default and partial matches do not write it again and the
  // caller's value must not show through.
  matchFullViolated = false;
  const TADLConstraintForeignKeyMatchType matchType = constraintDef.MatchType();
  // Other match types are refused here, so the default branch of the switch below serves
  // cfkmtDefault alone.
  if (matchType != cfkmtDefault && matchType != cfkmtFull && matchType != cfkmtPartial)
    throw EADLException(11421, msg::SForeignKeyInvalidMatchType,
                        {constraintDef.Name(), FTableName, static_cast<int32_t>(matchType)});
  const TADLFieldDefs& fieldDefs = FFieldManager->FieldDefs();
  const TADLConstRecordView record = cursor.RecordView(static_cast<const uint8_t*>(cursor.CurrentRecordBuffer()));
  const auto columnCount = static_cast<int32_t>(constraintDef.Columns.size());
  int32_t nullCount = 0;
  for (int32_t i = 0; i < columnCount; ++i) {
    // The constraint names its columns by object ID while the record view wants a field number, so
    // the one is looked up from the other. A negative number means the table has no such field.
    const int32_t objectID = constraintDef.Columns[static_cast<std::size_t>(i)].ColumnObjectID;
    const int32_t fieldNo = fieldDefs.GetDefNumberByObjectId(objectID);
    if (fieldNo < 0)
      throw EADLException(11422, msg::SForeignKeyInvalidColumn, {constraintDef.Name(), FTableName, i, objectID});
    if (record.IsFieldNull(fieldNo)) ++nullCount;
  }
  switch (matchType) {
    case cfkmtFull:
      // Either every column or none may be NULL.
      matchFullViolated = nullCount > 0 && nullCount < columnCount;
      // Of two columns, two NULLs return true and none returns false, both without a violation;
      // one NULL is the refused case.
      return nullCount == columnCount;
    case cfkmtPartial:
      // A single value is enough to make a partial key worth checking.
      return nullCount == columnCount;
    default:
      // Under the default match one NULL column exempts the whole key.
      return nullCount > 0;
  }
}

// Gives the index definition by reference, not as a copy, so it is for use while the referenced
// cursor is open. The primary key may have more columns than the foreign key but not fewer:
// BuildPrimaryKeySearch pairs constraint column i with index column i and relies on that bound.
const TADLIndexDef& TADLTableData::ReferencedPrimaryKey(TADLCursor& referencedCursor,
                                                        const TADLConstraintDefForeignKey& constraintDef) {
  const TADLIndexDefs* indexDefs = referencedCursor.GetIndexDefs();
  const TADLIndexDef* primary = indexDefs != nullptr ? indexDefs->FindPrimaryIndex() : nullptr;
  if (primary == nullptr)
    throw EADLException(11424, msg::SForeignKeyNoPrimaryKey,
                        {constraintDef.Name(), FTableName, constraintDef.ReferencedTableName()});
  // Three foreign key columns against a primary key of two are refused; two against three pass,
  // and ContainsKey then searches by the first two key fields.
  if (primary->ColumnCount() < static_cast<int32_t>(constraintDef.Columns.size()))
    throw EADLException(11425, msg::SForeignKeyPrimaryKeyColumns,
                        {constraintDef.Name(), FTableName, primary->Name(), constraintDef.ReferencedTableName()});
  return *primary;
}

// The way for keys that BuildPrimaryKeySearch turns down. The expression is prepared with pointers
// to both cursors, so it must be used while both are still open; the caller owns it.
std::unique_ptr<TADLExpression> TADLTableData::CreateForeignKeyCheckExpression(
    TADLCursor& referencedCursor, TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) {
  const TADLIndexDef& primary = ReferencedPrimaryKey(referencedCursor, constraintDef);
  auto expression = std::make_unique<TADLExpression>(cursor.Session(), nullptr);
  expression->PrepareForeignKeyCheck(&referencedCursor, &cursor, constraintDef, primary);
  return expression;
}

namespace {

// Integers: one value has one form, so the primary index decides their
// equality as the check's comparison does (no collation, padding, signed
// zero or other spelling of a value).
bool KeyEqualsByBytes(TADLBaseFieldType type) {
  switch (type) {
    case bftSignedInt8:
    case bftSignedInt16:
    case bftSignedInt32:
    case bftSignedInt64:
    case bftUnsignedInt8:
    case bftUnsignedInt16:
    case bftUnsignedInt32:
      return true;
    // One column of another type is enough to send the whole key to the check expression, even
    // when its remaining columns are integers.
    default:
      return false;
  }
}

// A zeroed record buffer of the referenced table for one key search: on
// the stack when the record is small, so that checking a record allocates
// nothing.
class TProbeKeyRecord {
public:
  // The span covers exactly size bytes, which is the length BuildPrimaryKeySearch asserts. A
  // record of 256 bytes still fits the array; one of 257 goes to the vector.
  explicit TProbeKeyRecord(int32_t size) {
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes <= FSmall.size()) {
      std::fill_n(FSmall.begin(), bytes, uint8_t{0});
      FBytes = std::span<uint8_t>(FSmall.data(), bytes);
    } else {
      FLarge.assign(bytes, 0);
      FBytes = FLarge;
    }
  }
  // FBytes points into the object's own FSmall or FLarge. A memberwise copy would keep pointing at
  // the storage of the object it came from, so copying is ruled out.
  TProbeKeyRecord(const TProbeKeyRecord&) = delete;
  TProbeKeyRecord& operator=(const TProbeKeyRecord&) = delete;

  // The span stays writable although the method is const, which lets callers hold a const object
  // and still fill its key. It is valid as long as the object lives.
  std::span<uint8_t> Bytes() const { return FBytes; }

private:
  // Not initialized as a whole: the constructor clears the part it hands out and leaves the rest
  // alone.
  std::array<uint8_t, 256> FSmall;
  std::vector<uint8_t> FLarge;
  std::span<uint8_t> FBytes;
};

}  // namespace

// Writes the foreign key of the cursor's current record into keyBuffer as the primary key of a
// referenced record, column by column in order. False does not mean that the key is missing, only
// that it cannot be searched this way. The buffer may then be partly filled, and the caller has to
// take another route.
bool TADLTableData::BuildPrimaryKeySearch(const TADLCursor& referencedCursor, const TADLFieldDefs& referencedFields,
                                          TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef,
                                          const TADLIndexDef& primary, std::span<uint8_t> keyBuffer) {
  ADL_ASSERT(keyBuffer.size() == static_cast<std::size_t>(referencedCursor.RecordBufferSize()));
  const TADLFieldDefs& fields = *cursor.FieldDefs();
  const TADLRecordView key(keyBuffer, referencedFields);
  // Fields outside the key stay NULL; the loop takes the NULL mark off each key field it writes.
  key.SetAllFieldsNull();
  const TADLConstRecordView record = cursor.RecordView(static_cast<const uint8_t*>(cursor.CurrentRecordBuffer()));
  for (std::size_t i = 0; i < constraintDef.Columns.size(); ++i) {
    const int32_t fieldNo = fields.GetDefNumberByObjectId(constraintDef.Columns[i].ColumnObjectID);
    const TADLFieldDef* field = fieldNo < 0 ? nullptr : fields.GetDef(fieldNo);
    const TADLIndexColumn& keyColumn = primary.GetIndexColumn(static_cast<int32_t>(i));
    const int32_t keyFieldNo = referencedFields.GetDefNumberByName(keyColumn.FieldName(), keyColumn.NameCRC());
    const TADLFieldDef* keyField = keyFieldNo < 0 ? nullptr : referencedFields.GetDef(keyFieldNo);
    // The bytes are copied without conversion, so type and size in memory must agree on both
    // sides. A 32-bit column facing a 64-bit key column stops here and is left to the expression.
    if (field == nullptr || keyField == nullptr || field->BaseFieldType() != keyField->BaseFieldType() ||
        field->MemoryDataSize() != keyField->MemoryDataSize() || !KeyEqualsByBytes(field->BaseFieldType()))
      return false;
    // A NULL column (a partial match) leaves the key's shape to the
    // expression, which skips it.
    if (record.IsFieldNull(fieldNo)) return false;
    const std::span<const uint8_t> value = record.FieldBytes(*field);
    key.WriteValue(*keyField, value.data(), static_cast<int32_t>(value.size()));
    key.SetFieldNull(keyFieldNo, false);
  }
  return true;
}

// Checks one record against a referenced cursor that is already open. The NULL rules answer first
// and cost no search. After them comes the index search, and the expression serves the keys that
// one cannot take. Both searches answer whether a referenced record exists, so their results are
// negated.
bool TADLTableData::IsCurrentRecordForeignKeyViolated(TADLCursor& cursor, TADLCursor& referencedCursor,
                                                      const TADLConstraintDefForeignKey& constraintDef) {
  bool matchFullViolated = false;
  const bool isNull = IsForeignKeyNull(cursor, constraintDef, matchFullViolated);
  if (matchFullViolated) return true;
  if (isNull) return false;
  // Looked up after the NULL tests, so a referenced table without a fitting primary key raises an
  // error only for a record whose key has to be searched.
  const TADLIndexDef& primary = ReferencedPrimaryKey(referencedCursor, constraintDef);
  // Keys of plain scalar columns go to the primary index directly; others
  // through a check expression, which converts and collates.
  const TProbeKeyRecord keyBuffer(referencedCursor.RecordBufferSize());
  if (BuildPrimaryKeySearch(referencedCursor, *referencedCursor.FieldDefs(), cursor, constraintDef, primary,
                            keyBuffer.Bytes()))
    return !StorageTableData(referencedCursor)
                .ContainsKey(referencedCursor, primary, keyBuffer.Bytes().data(),
                             static_cast<int32_t>(constraintDef.Columns.size()));
  // Owned here and lent to the search as a plain pointer, so it has to live until FindRecord has
  // answered.
  std::unique_ptr<TADLExpression> expression = CreateForeignKeyCheckExpression(referencedCursor, cursor, constraintDef);
  return !StorageTableData(referencedCursor)
              .FindRecord(referencedCursor, expression.get(), nullptr, true, true, nullptr, nullptr, false, true);
}

// Answers whether a record with the first keyFieldCount key fields of keyBuffer exists. A whole
// key of a unique index is settled by one question to the index; the rest goes through a search.
bool TADLTableData::ContainsKey(TADLCursor& cursor, const TADLIndexDef& index, uint8_t* keyBuffer,
                                int32_t keyFieldCount) {
  // A part of a key is not unique even in a unique index: two fields of a three-column primary key
  // can match several records, so asking about a collision would not answer the question.
  if (keyFieldCount < index.ColumnCount() || !(index.Unique() || index.Primary())) {
    TADLScanSearchCondition key;
    key.Condition = scEqual;
    key.KeyRecordBuffer = keyBuffer;
    key.KeyFieldCount = keyFieldCount;
    key.IndexID = index.ObjectID();
    return FindRecord(cursor, nullptr, &key, true, true, nullptr, nullptr, false, true);
  }
  // A whole key of a unique index: the record holding it is the one an
  // insert of that key would collide with, in the session's view.
  LockTable(false, cursor.Session(), 11894, false);
  // The lock taken above is released by the second function, also when opening or asking the index
  // throws.
  return rtl::Finally(
      [&] {
        if (InternalGetRecordCount() == 0) return false;
        // The index refuses the insert when the key is taken, so a refusal means that the key is
        // there.
        return !FIndexManager->OpenIndex(index.ObjectID()).CanInsertRecord(CursorSessionID(cursor), keyBuffer);
      },
      [&] { UnlockTable(false, cursor.Session(), false); });
}

// The check for a caller that has no referenced cursor at hand. It tries what costs least first:
// the NULL rules, then a table the session already holds open, and last a partner cursor opened
// for this call.
bool TADLTableData::IsForeignKeyConstraintFailed(TADLCursor& cursor,
                                                 const TADLConstraintDefForeignKey& constraintDef) {
  bool matchFullViolated = false;
  const bool isNull = IsForeignKeyNull(cursor, constraintDef, matchFullViolated);
  if (matchFullViolated) return true;
  if (isNull) return false;
  bool violated = false;
  // The return value tells whether the probe could decide at all; violated carries a verdict only
  // when it is true.
  if (ProbeKeyInTableOpenInSession(cursor, constraintDef, violated)) return violated;
  TADLPartnerCursor partner;
  try {
    // Only the opening stands inside the try, so an error raised by the check itself keeps its own
    // code and is not reported as a failure to open.
    partner = TADLPartnerCursor::Open(cursor, constraintDef, false, true);
  } catch (const rtl::Exception& e) {
    throw EADLException(11423, msg::SForeignKeyCannotOpenReferenced, {constraintDef.Name(), FTableName, e.Message()});
  }
  return IsCurrentRecordForeignKeyViolated(cursor, partner.Cursor(), constraintDef);
}

// False means undecided, with violated left as it was, and the caller goes on to open a partner.
// Obstacles are not raised as errors here, a missing primary key included: the longer way meets
// them again and reports them.
bool TADLTableData::ProbeKeyInTableOpenInSession(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef,
                                                 bool& violated) {
  if (cursor.Session() == nullptr || FDatabaseData == nullptr) return false;
  TADLTableData* found = nullptr;
  TADLCursor* held =
      FDatabaseData->FindSessionCursor(constraintDef.ReferencedTableName(), *cursor.Session(), found);
  if (held == nullptr) return false;
  // The held cursor keeps the table open for this call; only its table
  // data's own definitions are read (the cursor may show a projection),
  // and the cursor itself stays where it is.
  TADLTableData& referenced = *found;
  ADL_ASSERT(&referenced == &StorageTableData(*held));
  const TADLIndexDef* primary =
      referenced.FIndexManager ? referenced.FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  // The column counts must be equal here, not merely sufficient. ContainsKey below then gets a
  // whole primary key and asks the index, instead of running FindRecord on the held cursor.
  if (primary == nullptr || !referenced.FFieldManager ||
      primary->ColumnCount() != static_cast<int32_t>(constraintDef.Columns.size()))
    return false;
  const TProbeKeyRecord keyBuffer(held->RecordBufferSize());
  if (!BuildPrimaryKeySearch(*held, referenced.FFieldManager->FieldDefs(), cursor, constraintDef, *primary,
                             keyBuffer.Bytes()))
    return false;
  violated = !referenced.ContainsKey(*held, *primary, keyBuffer.Bytes().data(), primary->ColumnCount());
  return true;
}

// ---- Key actions ---------------------------------------------------------------

bool TADLTableData::IsPrimaryKeyUpdated(TADLCursor& cursor) {
  // Without a primary key there is no key whose change could concern a referencing table, so the
  // answer is false.
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  // During an update the current buffer holds the new values and the edit buffer the old ones;
  // both must be filled before this call. Zero means that the keys are equal.
  return primary != nullptr &&
         CompareRecordBuffersByIndex(primary->ObjectID(), cursor.CurrentRecordBuffer(), cursor.EditRecordBuffer(), 0) !=
             0;
}

// For a single record: the partner cursors last for this call. A statement over many records uses
// the other overload with a set of its own, so that they are kept from record to record.
void TADLTableData::ExecuteForeignKeyActions(TADLCursor& cursor, bool toUpdate) {
  TADLPartnerCursors partners;
  ExecuteForeignKeyActions(cursor, toUpdate, partners);
}

// Must run before the referenced record itself is changed or deleted. The constraints are first
// sorted by what they do, then the restrictions are checked, then the changes are made.
void TADLTableData::ExecuteForeignKeyActions(TADLCursor& cursor, bool toUpdate, TADLPartnerCursors& partners) {
  if (!FConstraintManager) return;
  // An update that keeps the primary key leaves every referencing record
  // as it is.
  if (toUpdate && !IsPrimaryKeyUpdated(cursor)) return;
  std::vector<const TADLConstraintDefForeignKeyAction*> restricts;
  std::vector<const TADLConstraintDefForeignKeyAction*> changes;
  for (const TADLConstraintDef* def : FConstraintManager->ConstraintDefs()) {
    if (def->ConstraintType() != ctFKAction) continue;
    const auto* actionDef = static_cast<const TADLConstraintDefForeignKeyAction*>(def);
    // One constraint may cascade updates and yet restrict deletes, so the operation at hand picks
    // which of its two actions counts.
    const TADLConstraintForeignKeyAction action = toUpdate ? actionDef->UpdateAction() : actionDef->DeleteAction();
    // A constraint without an action enters neither list, so no partner is fetched for it.
    // cfkaDefault is the one that restricts.
    if (action == cfkaNoAction) continue;
    (action == cfkaDefault ? restricts : changes).push_back(actionDef);
  }
  // Every restriction is checked before any action changes a referencing
  // table: a refusal then leaves them all as they were.
  for (const TADLConstraintDefForeignKeyAction* actionDef : restricts) {
    TADLPartnerCursor& partner = partners.Get(cursor, *actionDef);
    if (SelectReferencingRecords(partner, cursor, *actionDef, toUpdate)) continue;
    throw EADLException(toUpdate ? 11454 : 11455, toUpdate ? msg::SForeignKeyCannotUpdate : msg::SForeignKeyCannotDelete,
                        {FTableName, actionDef->ReferencedFKName(), actionDef->ReferencedTableName()});
  }
  for (const TADLConstraintDefForeignKeyAction* actionDef : changes) {
    const TADLConstraintForeignKeyAction action = toUpdate ? actionDef->UpdateAction() : actionDef->DeleteAction();
    TADLPartnerCursor& partner = partners.Get(cursor, *actionDef);
    if (SelectReferencingRecords(partner, cursor, *actionDef, toUpdate)) continue;
    if (action > cfkaNoAction)
      throw EADLException(11456, msg::SForeignKeyInvalidAction,
                          {static_cast<int32_t>(action), FTableName, actionDef->ReferencedFKName(),
                           actionDef->ReferencedTableName()});
    // A cascading delete removes the records just selected and runs their own table's key actions
    // in turn, so it carries on down a chain of tables. A cascading update writes the new key
    // instead, through the same call as setting NULL or a default.
    if (action == cfkaCascade && !toUpdate)
      partner.TableData().DeleteVisibleRecords(partner.Cursor());
    else
      ApplyForeignKeyAction(partner.Cursor(), cursor, *actionDef, action);
  }
}

// Filters the partner's cursor down to the records that hold this record's key, and returns true
// when there are none. Otherwise the bitmap stays active, and the action that follows works on
// just those records.
bool TADLTableData::SelectReferencingRecords(TADLPartnerCursor& partner, TADLCursor& cursor,
                                             const TADLConstraintDefForeignKeyAction& actionDef, bool toUpdate) {
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  if (primary == nullptr)
    throw EADLException(11457, msg::SForeignKeyNoPrimaryKey,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), FTableName});
  if (primary->ColumnCount() < static_cast<int32_t>(actionDef.Columns.size()))
    throw EADLException(11458, msg::SForeignKeyPrimaryKeyColumns,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), primary->Name(), FTableName});
  TADLCursor& referencingCursor = partner.Cursor();
  TADLTableData& referencing = partner.TableData();
  // Remembered because an update puts the edit buffer in its place while the filter takes its
  // values. The closing function puts it back even if preparing the filter throws.
  uint8_t* const current = cursor.CurrentRecordBuffer();
  // The referencing records hold the old key of an updated record.
  if (toUpdate) cursor.SetCurrentRecordBuffer(cursor.EditRecordBuffer());
  rtl::Finally(
      [&] {
        // A partner kept from an earlier record of the statement has that
        // record's filter, which takes this record's values where its shape
        // allows; it still shows that record's selection.
        auto* kept = dynamic_cast<TADLExpression*>(referencingCursor.SQLFilterExpression());
        if (kept != nullptr && kept->ReplaceForeignKeyActionValues(&referencingCursor, &cursor, actionDef, *primary)) {
          // Without this the Active test below would find the earlier record's bitmap and keep its
          // selection.
          referencingCursor.DisableRecordBitmap();
        } else {
          auto filter = std::make_unique<TADLExpression>(referencingCursor.Session(), nullptr);
          // The reference is taken before the pointer moves to the cursor, which owns the filter
          // from then on; preparing it needs the object afterwards.
          TADLExpression& expression = *filter;
          referencingCursor.SetSQLFilter(std::move(filter));
          referencingCursor.DisableRecordBitmap();
          expression.PrepareForeignKeyActionFilter(&referencingCursor, &cursor, actionDef, *primary);
        }
        // A disk table counts under its read lock, which selects the
        // records already.
        if (!referencing.InMemory()) referencing.GetRecordCount(referencingCursor, false);
        // Counting may have made the bitmap already, or may have answered from an index without
        // one. The test avoids a second pass in the first case and makes the bitmap in the second.
        if (!CursorRecordBitmap(referencingCursor).Active()) referencing.ActivateRecordBitmap(referencingCursor);
      },
      [&] { cursor.SetCurrentRecordBuffer(current); });
  return CursorRecordBitmap(referencingCursor).GetRecordCount() == 0;
}

// Works out one value per foreign key column, once, and writes the same set into each record the
// referencing cursor shows. SelectReferencingRecords must have set that cursor's filter before.
void TADLTableData::ApplyForeignKeyAction(TADLCursor& referencingCursor, TADLCursor& cursor,
                                          const TADLConstraintDefForeignKeyAction& actionDef,
                                          TADLConstraintForeignKeyAction action) {
  const TADLIndexDef* primary = FIndexManager ? FIndexManager->IndexDefs().FindPrimaryIndex() : nullptr;
  // Only a cascade reads the primary key, so for the other actions the pointer may be null.
  if (action == cfkaCascade && primary == nullptr)
    throw EADLException(11460, msg::SForeignKeyNoPrimaryKey,
                        {actionDef.ReferencedFKName(), actionDef.ReferencedTableName(), FTableName});
  const TADLFieldDefs& referencingFields = *referencingCursor.FieldDefs();
  TADLWideStringList names;
  // Runs in step with names: item i of both belongs to foreign key column i.
  std::vector<std::unique_ptr<TADLVariant>> values;
  for (std::size_t i = 0; i < actionDef.Columns.size(); ++i) {
    const std::u16string& columnName = actionDef.Columns[i].ColumnName;
    const TADLFieldDef* field = referencingFields.GetFieldDefByName(columnName);
    if (field == nullptr)
      throw EADLException(11458, msg::SForeignKeyFieldMissing, {actionDef.Name(), FTableName, columnName});
    names.Add(field->Name());
    auto value = std::make_unique<TADLVariant>(field->BaseFieldType());
    switch (action) {
      case cfkaSetNull:
        value->SetNull(field->BaseFieldType());
        break;
      case cfkaSetDefault:
        value->Assign(&field->DefaultValue(), true);
        break;
      case cfkaCascade: {
        const std::u16string& keyField = primary->GetIndexColumn(static_cast<int32_t>(i)).FieldName();
        const int32_t fieldNo = cursor.FieldDefs()->GetDefNumberByName(keyField);
        if (fieldNo < 0) throw EADLException(11461, msg::SForeignKeyFieldMissing, {actionDef.Name(), FTableName, keyField});
        // The current buffer is back in place by now and holds the new key. If 5 becomes 9, the
        // filter selected the records with 5 and this reads the 9 to be written into them.
        cursor.GetFieldValue(*value, fieldNo, true, true);
        break;
      }
      default:
        throw EADLException(11462, msg::SForeignKeyInvalidAction,
                            {static_cast<int32_t>(action), FTableName, actionDef.ReferencedFKName(),
                             actionDef.ReferencedTableName()});
    }
    values.push_back(std::move(value));
  }
  // Plain pointers into values, which keeps the variants alive until the update is done.
  std::vector<const TADLVariant*> valuePointers;
  for (const auto& value : values) valuePointers.push_back(value.get());
  // The foreign key check is skipped for a cascade because the referenced record is not stored
  // with its new key yet, so the check would look for a key that is not there. NULLs and defaults
  // are checked.
  StorageTableData(referencingCursor)
      .UpdateVisibleRecords(referencingCursor, names, valuePointers, action == cfkaCascade);
}

}  // namespace adl
