// The editing cycle: the database component's record events around the
// cursor's post and delete (fired, vetoed, values read only for handlers),
// the cursor's error codes turned into the dataset's errors, and a cursor
// that raises while reading passing its error on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/dataset_fixture.h"
#include "engine/core/value/variant.h"
#include "engine/storage/cursor/local_cursor.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::DatabaseErrorOf;

// A local cursor that counts the editing calls and can fail them with a
// chosen error code instead of doing the work.
class TProbeCursor : public TADLLocalCursor {
public:
  int Edits = 0, Posts = 0, Deletes = 0;
  int32_t FailEditWith = 0, FailPostWith = 0, FailDeleteWith = 0;

  void InternalEdit() override {
    ++Edits;
    if (!Fail(FailEditWith)) TADLLocalCursor::InternalEdit();
  }
  void InternalPost(bool toInsert) override {
    ++Posts;
    if (!Fail(FailPostWith)) TADLLocalCursor::InternalPost(toInsert);
  }
  void InternalDelete() override {
    ++Deletes;
    if (!Fail(FailDeleteWith)) TADLLocalCursor::InternalDelete();
  }
  void ResetCounts() { Edits = Posts = Deletes = 0; }

  // Reads raise this native code while it is set (an I/O error below).
  int32_t RaiseReadsWith = 0;
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    RaiseRead();
    return TADLLocalCursor::GetRecordBuffer(mode);
  }
  int64_t GetRecordCount() override {
    RaiseRead();
    return TADLLocalCursor::GetRecordCount();
  }
  int64_t GetRecNo() override {
    RaiseRead();
    return TADLLocalCursor::GetRecNo();
  }

private:
  void RaiseRead() const {
    if (RaiseReadsWith != 0) throw EADLException(RaiseReadsWith, u"read failed");
  }
  bool Fail(int32_t code) {
    if (code == 0) return false;
    SetErrorCode(code);
    SetErrorMessage(u"refused");
    return true;
  }
};

class TProbeDataSet : public test::TFixtureDataSet {
public:
  TProbeDataSet()
      : TFixtureDataSet(u"Rec" + rtl::AnsiToWide(std::to_string(++Counter)),
                        {{u"Id", aftInteger, 0}, {u"Name", aftString, 10}}) {}
  TProbeCursor* Probe = nullptr;

protected:
  std::unique_ptr<TADLCursor> NewCursor(const std::u16string& tableName) override {
    auto cursor = std::make_unique<TProbeCursor>();
    cursor->SetTableName(tableName);
    cursor->SetSession(Database()->Handle());
    Probe = cursor.get();
    return cursor;
  }

private:
  static inline int Counter = 0;
};

// An open dataset on records 1 "a", 2 "b", 3 "c", standing on the first.
std::unique_ptr<TProbeDataSet> ThreeRecords() {
  auto dataSet = std::make_unique<TProbeDataSet>();
  dataSet->Open();
  for (int id = 1; id <= 3; ++id) {
    dataSet->Append();
    dataSet->FieldByName(u"Id")->SetAsInteger(id);
    dataSet->FieldByName(u"Name")->SetAsString(std::u16string(1, static_cast<char16_t>(u'a' + id - 1)));
    dataSet->Post();
  }
  dataSet->First();
  dataSet->Probe->ResetCounts();
  return dataSet;
}

std::string Text(const TADLArrayOfTADLVariant& values) {
  return std::to_string(values[0]->AsInteger()) + ":" + (values[1]->IsNull() ? "null" : values[1]->AsString());
}

// Installs all six record events on the dataset's database; each appends
// what it was given to Log, and the Before events veto while Veto is set.
struct TRecordEvents {
  std::vector<std::string> Log;
  bool Veto = false;

  void Install(TADLDataSet& dataSet) {
    TADLDatabase& database = *dataSet.Database();
    const auto before = [this, &dataSet](const char* name) {
      return [this, &dataSet, name](TADLDataSet* sender, const std::u16string& tableName,
                                    const TADLArrayOfTADLVariant& values, bool& abort) {
        EXPECT_EQ(sender, &dataSet);
        EXPECT_EQ(tableName, dataSet.Handle()->TableName());
        EXPECT_FALSE(abort);
        Log.push_back(std::string(name) + " " + Text(values));
        abort = Veto;
      };
    };
    const auto after = [this](const char* name) {
      return [this, name](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant& values) {
        Log.push_back(std::string(name) + " " + Text(values));
      };
    };
    database.SetBeforeInsertRecord(before("BeforeInsert"));
    database.SetAfterInsertRecord(after("AfterInsert"));
    database.SetBeforeDeleteRecord(before("BeforeDelete"));
    database.SetAfterDeleteRecord(after("AfterDelete"));
    database.SetBeforeUpdateRecord([this](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant& oldValues,
                                          const TADLArrayOfTADLVariant& newValues, bool& abort) {
      Log.push_back("BeforeUpdate " + Text(oldValues) + ">" + Text(newValues));
      abort = Veto;
    });
    database.SetAfterUpdateRecord([this](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant& oldValues,
                                         const TADLArrayOfTADLVariant& newValues) {
      Log.push_back("AfterUpdate " + Text(oldValues) + ">" + Text(newValues));
    });
  }
};

enum TOperation { opInsert, opUpdate, opDelete };
enum THandlers { hNone, hAccept, hVeto };

void RunOperation(TADLDataSet& dataSet, TOperation operation) {
  switch (operation) {
    case opInsert:
      dataSet.Append();
      dataSet.FieldByName(u"Id")->SetAsInteger(7);
      dataSet.FieldByName(u"Name")->SetAsString(u"new");
      dataSet.Post();
      break;
    case opUpdate:
      dataSet.Edit();
      dataSet.FieldByName(u"Name")->SetAsString(u"changed");
      dataSet.Post();
      break;
    case opDelete: dataSet.Delete(); break;
  }
}

std::vector<std::string> EditedRows(TADLDataSet& dataSet) {
  std::vector<std::string> rows;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
    rows.push_back(rtl::WideToAnsi(dataSet.FieldByName(u"Id")->AsString() + u":" +
                                   dataSet.FieldByName(u"Name")->AsString()));
  return rows;
}

TEST(DataSetEditingTest, RecordEventsAreFiredOrVetoAroundTheCursorCall) {
  struct TCase {
    TOperation Operation;
    THandlers Handlers;
    std::vector<std::string> Log;
    std::u16string Error;  // empty: the operation succeeds
    std::vector<std::string> RowsAfter;
  };
  const std::vector<std::string> unchanged = {"1:a", "2:b", "3:c"};
  const std::vector<TCase> cases = {
      {opInsert, hNone, {}, u"", {"1:a", "2:b", "3:c", "7:new"}},
      {opInsert, hAccept, {"BeforeInsert 7:new", "AfterInsert 7:new"}, u"", {"1:a", "2:b", "3:c", "7:new"}},
      {opInsert, hVeto, {"BeforeInsert 7:new"}, u"Insert record is blocked by database event", unchanged},
      {opUpdate, hNone, {}, u"", {"1:changed", "2:b", "3:c"}},
      {opUpdate, hAccept, {"BeforeUpdate 1:a>1:changed", "AfterUpdate 1:a>1:changed"}, u"",
       {"1:changed", "2:b", "3:c"}},
      {opUpdate, hVeto, {"BeforeUpdate 1:a>1:changed"}, u"Update record is blocked by database event", unchanged},
      {opDelete, hNone, {}, u"", {"2:b", "3:c"}},
      {opDelete, hAccept, {"BeforeDelete 1:a", "AfterDelete 1:a"}, u"", {"2:b", "3:c"}},
      {opDelete, hVeto, {"BeforeDelete 1:a"}, u"Delete record is blocked by database event", unchanged},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << c.Operation << ", handlers " << c.Handlers);
    std::unique_ptr<TProbeDataSet> dataSet = ThreeRecords();
    TRecordEvents events;
    events.Veto = c.Handlers == hVeto;
    if (c.Handlers != hNone) events.Install(*dataSet);
    EXPECT_EQ(dataSet->IsBeforeUpdateRecordAssigned(), c.Handlers != hNone);
    EXPECT_EQ(dataSet->IsAfterDeleteRecordAssigned(), c.Handlers != hNone);
    if (c.Error.empty()) {
      RunOperation(*dataSet, c.Operation);
      EXPECT_EQ(dataSet->State(), rtl::dsBrowse);
    } else {
      EXPECT_EQ(DatabaseErrorOf([&] { RunOperation(*dataSet, c.Operation); }), c.Error);
      // The vetoed edit stays where it was, with what the user typed.
      const rtl::TDataSetState expected[] = {rtl::dsInsert, rtl::dsEdit, rtl::dsBrowse};
      EXPECT_EQ(dataSet->State(), expected[c.Operation]);
      if (c.Operation != opDelete) {
        EXPECT_EQ(dataSet->FieldByName(u"Name")->AsString(), c.Operation == opInsert ? u"new" : u"changed");
      }
    }
    EXPECT_EQ(events.Log, c.Log);
    // The cursor is called once, and not at all after a veto.
    const int calls = c.Operation == opDelete ? dataSet->Probe->Deletes : dataSet->Probe->Posts;
    EXPECT_EQ(calls, c.Handlers == hVeto ? 0 : 1);
    // Without handlers nothing reads the values: what the field sets
    // flagged stays flagged.
    if (c.Handlers == hNone && c.Operation != opDelete) {
      EXPECT_TRUE(dataSet->ValuesChangedByEventHandler());
    }
    // The values handed to the handlers are let go.
    for (const auto& value : dataSet->NewFieldValues()) EXPECT_TRUE(value->IsNull());
    if (c.Error.empty() || c.Operation != opUpdate) {
      for (const auto& value : dataSet->OldFieldValues()) EXPECT_TRUE(value->IsNull());
    }
    if (dataSet->State() != rtl::dsBrowse) dataSet->Cancel();
    EXPECT_EQ(EditedRows(*dataSet), c.RowsAfter);
  }
}

TEST(DataSetEditingTest, ValuesAHandlerChangesAreWrittenAndReadAgainForTheAfterEvent) {
  std::unique_ptr<TProbeDataSet> dataSet = ThreeRecords();
  TRecordEvents events;
  events.Install(*dataSet);
  TADLDatabase& database = *dataSet->Database();
  database.SetBeforeUpdateRecord([&](TADLDataSet* sender, const std::u16string&, const TADLArrayOfTADLVariant& oldValues,
                                     const TADLArrayOfTADLVariant& newValues, bool&) {
    events.Log.push_back("BeforeUpdate " + Text(oldValues) + ">" + Text(newValues));
    sender->FieldByName(u"Name")->SetAsString(u"fixed");
  });
  dataSet->Edit();
  dataSet->FieldByName(u"Name")->SetAsString(u"changed");
  dataSet->Post();
  // The old values are those of the record before the edit, not the edited
  // buffer's.
  EXPECT_EQ(events.Log, (std::vector<std::string>{"BeforeUpdate 1:a>1:changed", "AfterUpdate 1:a>1:fixed"}));
  EXPECT_EQ(EditedRows(*dataSet), (std::vector<std::string>{"1:fixed", "2:b", "3:c"}));

  // A vetoed post keeps the old values for the next attempt.
  events.Log.clear();
  database.SetBeforeUpdateRecord([&](TADLDataSet*, const std::u16string&, const TADLArrayOfTADLVariant& oldValues,
                                     const TADLArrayOfTADLVariant& newValues, bool& abort) {
    events.Log.push_back("BeforeUpdate " + Text(oldValues) + ">" + Text(newValues));
    abort = events.Veto;
  });
  dataSet->Last();
  dataSet->Edit();
  dataSet->FieldByName(u"Name")->SetAsString(u"x");
  events.Veto = true;
  EXPECT_FALSE(DatabaseErrorOf([&] { dataSet->Post(); }).empty());
  events.Veto = false;
  dataSet->Post();
  EXPECT_EQ(events.Log,
            (std::vector<std::string>{"BeforeUpdate 3:c>3:x", "BeforeUpdate 3:c>3:x", "AfterUpdate 3:c>3:x"}));
}

TEST(DataSetEditingTest, CursorErrorCodesBecomeTheDataSetsErrors) {
  struct TCase {
    TOperation Operation;
    int32_t Code;
    std::u16string Error;
  };
  const std::vector<TCase> cases = {
      {opDelete, CursorDeleteRefused, u"Cannot delete record in temporary mode"},
      {opDelete, CursorDeleteFailed, u"Error deleting record: refused"},
      {opDelete, CursorRecordModified, u"Error deleting record - record was modified by other process"},
      {opDelete, CursorRecordDeleted, u"Error deleting record - record was deleted by other process"},
      // Any other code is a failure too, not a delete that seems done.
      {opDelete, -4, u"Error deleting record: refused"},
      {opUpdate, CursorEditRefused, u"Cannot update record in temporary mode"},
      // An edit the cursor refused must not go on without its edit copy.
      {opUpdate, CursorUpdateFailed, u"Error editing record: refused"},
      {opInsert, CursorConstraintFailed, u"refused"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.Code);
    std::unique_ptr<TProbeDataSet> dataSet = ThreeRecords();
    TRecordEvents events;
    events.Install(*dataSet);
    dataSet->Probe->FailDeleteWith = c.Operation == opDelete ? c.Code : 0;
    dataSet->Probe->FailEditWith = c.Operation == opUpdate ? c.Code : 0;
    dataSet->Probe->FailPostWith = c.Operation == opInsert ? c.Code : 0;
    EXPECT_EQ(DatabaseErrorOf([&] { RunOperation(*dataSet, c.Operation); }), c.Error);
    EXPECT_EQ(dataSet->State(), c.Operation == opInsert ? rtl::dsInsert : rtl::dsBrowse);
    // No After event, and the record and position stay.
    for (const std::string& entry : events.Log) EXPECT_EQ(entry.rfind("After", 0), std::string::npos) << entry;
    if (c.Operation != opInsert) {
      EXPECT_EQ(dataSet->FieldByName(u"Id")->AsInteger(), 1);
    }
    if (dataSet->State() != rtl::dsBrowse) dataSet->Cancel();
    EXPECT_EQ(dataSet->RecordCount(), 3);
  }
}

TEST(DataSetEditingTest, AddRecordFiresTheInsertEventsAndNamesTheTableOnFailure) {
  std::unique_ptr<TProbeDataSet> dataSet = ThreeRecords();
  TRecordEvents events;
  events.Install(*dataSet);
  dataSet->AppendRecord({rtl::Variant(int32_t{8}), rtl::Variant(std::u16string(u"rec"))});
  EXPECT_EQ(events.Log, (std::vector<std::string>{"BeforeInsert 8:rec", "AfterInsert 8:rec"}));
  dataSet->Probe->FailPostWith = CursorInsertFailed;
  EXPECT_EQ(DatabaseErrorOf([&] { dataSet->AppendRecord({rtl::Variant(int32_t{9})}); }),
            u"Error adding record, table name = " + dataSet->Handle()->TableName() + u", InMemory = -1, Temporary = 0");
  dataSet->Cancel();
  EXPECT_EQ(dataSet->RecordCount(), 4);
}

TEST(DataSetEditingTest, ReadOnlyAndDeleteWhileEditing) {
  std::unique_ptr<TProbeDataSet> dataSet = ThreeRecords();
  // Read-only refuses the post before the cursor is touched.
  dataSet->Append();
  dataSet->FieldByName(u"Id")->SetAsInteger(9);
  dataSet->SetReadOnly(true);
  EXPECT_EQ(CodeOf([&] { dataSet->Post(); }), 10032);
  EXPECT_EQ(dataSet->Probe->Posts, 0);
  dataSet->Cancel();
  dataSet->SetReadOnly(false);
  // Delete in the edit state cancels the edit (nothing is posted), then
  // deletes that record as it was.
  TRecordEvents events;
  events.Install(*dataSet);
  dataSet->First();
  dataSet->Edit();
  dataSet->FieldByName(u"Name")->SetAsString(u"lost");
  dataSet->Delete();
  EXPECT_EQ(dataSet->State(), rtl::dsBrowse);
  EXPECT_EQ(events.Log, (std::vector<std::string>{"BeforeDelete 1:a", "AfterDelete 1:a"}));
  EXPECT_EQ(EditedRows(*dataSet), (std::vector<std::string>{"2:b", "3:c"}));
}

// A cursor that cannot read is never taken for an empty table or a missing
// record: count, record number and fetching raise its error, and the
// dataset reads again once the cursor can.
TEST(DataSetReadFailureTest, ACursorThatRaisesReachesTheCaller) {
  auto dataSet = ThreeRecords();
  TADLCursor* const cursor = dataSet->Handle();
  dataSet->Probe->RaiseReadsWith = 10464;
  EXPECT_EQ(CodeOf([&] { dataSet->RecordCount(); }), 10464);
  EXPECT_EQ(CodeOf([&] { dataSet->RecNo(); }), 10464);
  EXPECT_EQ(CodeOf([&] { dataSet->Refresh(); }), 10464);
  std::vector<uint8_t> buffer(static_cast<std::size_t>(cursor->RecordBufferSize()));
  uint8_t* const current = cursor->CurrentRecordBuffer();
  EXPECT_EQ(CodeOf([&] { dataSet->GetCurrentRecord(buffer.data()); }), 10464);
  EXPECT_EQ(cursor->CurrentRecordBuffer(), current) << "the cursor's buffer is restored";
  dataSet->Probe->RaiseReadsWith = 0;
  dataSet->Refresh();
  EXPECT_EQ(dataSet->RecordCount(), 3);
  dataSet->Last();
  EXPECT_EQ(dataSet->RecNo(), 3);
}

}  // namespace
}  // namespace adl
