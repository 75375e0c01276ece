// Locate keys and foreign-key conditions built by TADLExpression.
#include "engine/expr/expression/expression.h"

#include <gtest/gtest.h>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/services/registry.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/seams/sql_nodes.h"
#include "support/fake_cursor.h"
#include "support/raised_error.h"
#include "support/tree_printer.h"

namespace adl::test {
namespace {

// A variable node of the SQL layer reduced to what a prepared Locate uses:
// it reads SQL parameter Index of its expression.
class TFakeVariable : public TADLExprNode {
public:
  TFakeVariable(TADLExpression* parentExpr, int32_t index) : TADLExprNode(parentExpr, false, false), Index(index) {}
  // The parameter is looked up at each call and not cached, so new parameter values reach a tree
  // that is already built.
  TADLVariant* GetDataValue() override { return ParentExpr()->LocalParams()->GetValue(Index); }
  TADLAdvancedFieldType GetDataType() override { return GetDataValue()->AdvDataType(); }
  const int32_t Index;
};

// CreateVariableNode is the one method with real work here. The others answer "nothing" (nullptr
// or -1), since a Locate over plain columns has no sub-queries or stored functions.
class TVariableFactory : public TADLSQLNodeFactory {
public:
  std::unique_ptr<TADLExprNode> ParseSubQuery(TADLExpression*, TADLLexer&, TADLDataOperator, bool,
                                              std::unique_ptr<TADLExprNode>, TADLDataOperator, bool,
                                              bool) override {
    return nullptr;
  }
  std::unique_ptr<TADLExprNode> CreateVariableNode(TADLExpression* parentExpr, std::u16string_view name,
                                                   TADLStoredFunction* storedFunction, int32_t paramIndex) override {
    // A Locate parameter is identified by its index alone, so neither a name nor a stored function
    // may arrive here.
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(storedFunction, nullptr);
    return std::make_unique<TFakeVariable>(parentExpr, paramIndex);
  }
  std::unique_ptr<TADLExprNode> CreateStoredFunctionNode(TADLExpression*, std::u16string_view,
                                                         std::unique_ptr<TADLExpressions>) override {
    return nullptr;
  }
  int32_t GetParamIndex(TADLStoredFunction*, std::u16string_view) override { return -1; }
};

// A cursor over one table in memory with one record buffer, every field
// NULL until set.
struct TTableCursor {
  TTableCursor(TFakeSession& session, std::u16string_view tableName,
               std::initializer_list<std::tuple<std::u16string_view, TADLAdvancedFieldType, int32_t>> fields)
      : Cursor(&session) {
    auto table = std::make_unique<TFakeTable>();
    // ObjectIDs count up from 11 in column order. The foreign key tests refer to the child's
    // columns by these numbers, so the start value and the order of the fields matter there.
    int32_t objectID = 11;
    for (const auto& [name, type, size] : fields) {
      TADLFieldDef* field = table->Fields.AddCreated();
      field->SetName(name);
      field->SetFieldDefDataType(type, size);
      field->SetObjectID(objectID++);
    }
    // The session takes ownership of the table and must have it before the cursor opens it by
    // name. It therefore has to outlive this struct.
    session.Tables[std::u16string(tableName)] = std::move(table);
    Cursor.SetTableName(tableName);
    Cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    Buffer = Cursor.AllocateRecordBuffer();
    Cursor.InternalInitRecord(Buffer, false);
    Cursor.SetCurrentRecordBuffer(Buffer);
  }
  // The cursor that allocated the buffer also frees it. It is still alive here because members are
  // destroyed after the destructor's body has run.
  ~TTableCursor() { Cursor.FreeRecordBuffer(Buffer); }

  // Going through a variant lets the tests pass plain literals, and Variant::Null() to make a
  // field NULL again.
  void Set(int32_t fieldNo, const rtl::Variant& value) {
    TADLVariant v;
    v.SetAsVariant(value);
    Cursor.SetFieldValue(v, fieldNo, true, Buffer);
  }

  TFakeCursor Cursor;
  uint8_t* Buffer = nullptr;
};

// Packs the values into one array variant, the form in which a Locate over several columns takes
// its key.
rtl::Variant Values(std::vector<rtl::Variant> values) { return rtl::Variant::FromArray(std::move(values)); }

// ---- Locate ----------------------------------------------------------------------

class LocateTest : public ::testing::Test {
protected:
  bool Matches(TADLExpression& expression) {
    expression.AssignCursorBuffer(FTable.Buffer);
    return expression.GetResult();
  }

  // Declared before the table cursor, whose constructor registers its table in this session.
  TFakeSession FSession;
  // Name string(10), City wide string(10), N integer.
  TTableCursor FTable{FSession, u"T", {{u"Name", aftString, 10}, {u"City", aftWideString, 10}, {u"N", aftInteger, 0}}};
};

TEST_F(LocateTest, FromValuesBuildsOneComparisonPerColumn) {
  FTable.Set(0, "Ann");
  FTable.Set(1, u"Rome");
  FTable.Set(2, 3);
  FTable.Cursor.SetCaseInsensitive(true);
  // Semicolon and comma both separate names, and blanks around a name are dropped, so the three
  // spellings must build the same tree.
  for (std::u16string_view names : {u"Name;City", u"Name,City", u" Name , City "}) {
    TADLExpression expression(&FSession, nullptr);
    expression.ParseForLocate(&FTable.Cursor, names, Values({u"Ann", u"Rome"}), false, true);
    // Names and values are paired by position: the first name with 'Ann', the second with 'Rome'.
    EXPECT_EQ(PrintTree(expression.RootExprNode()), "(AND (= Name 'Ann') (= City 'Rome'))");
    EXPECT_FALSE(expression.TrueFalseNullLogic());
    EXPECT_TRUE(expression.CaseInsensitive());  // the cursor's setting
    EXPECT_TRUE(expression.PartialKey());
    // Wide text that fits the code page is compared as 8-bit text.
    EXPECT_FALSE(expression.RootExprNode()->Child(1)->Child(1)->Value().IsWideStringDataType());
    EXPECT_TRUE(Matches(expression));
    expression.CheckInvariants();
  }
  TADLExpression expression(&FSession, nullptr);
  // One column: a single comparison, from a plain value or a one-element array.
  for (const rtl::Variant& value : {rtl::Variant(3), Values({3})}) {
    // With one column there is nothing to join, so no AND is built, and the plain 3 and the array
    // holding 3 give the same tree.
    expression.ParseForLocate(&FTable.Cursor, u"N", value, false, false);
    EXPECT_EQ(PrintTree(expression.RootExprNode()), "(= N 3)");
    EXPECT_TRUE(Matches(expression));
  }
  // Text outside the code page stays wide.
  expression.ParseForLocate(&FTable.Cursor, u"City", rtl::Variant(u"Жук"), false, false);
  EXPECT_TRUE(expression.RootExprNode()->Child(1)->Value().IsWideStringDataType());
  // City still holds "Rome" from the start of the test, so this key finds nothing.
  EXPECT_FALSE(Matches(expression));
}

TEST_F(LocateTest, FromValuesChecksTheCounts) {
  // The count of names must equal the count of values, and a value that is no array counts as one.
  // An empty name list counts as 0 names, but a lone separator does not pass for an empty list:
  // with no values beside it, it ends in the empty-string error instead of the count error.
  struct TCase {
    std::u16string_view Names;
    rtl::Variant KeyValues;
    int32_t Code;
    std::u16string_view Message;
  } cases[] = {
      {u"Name;City", rtl::Variant(u"Ann"), 30112, u"Count of FieldNames (2) not equal counts of KeyValues (1)"},
      {u"Name,City", Values({1, 2, 3}), 30112, u"Count of FieldNames (2) not equal counts of KeyValues (3)"},
      // A byte array is one BLOB value, not one value per byte.
      {u"Name;City", rtl::Variant::FromBytes({1, 2}), 30112,
       u"Count of FieldNames (2) not equal counts of KeyValues (1)"},
      {u"", rtl::Variant(1), 30112, u"Count of FieldNames (0) not equal counts of KeyValues (1)"},
      {u";", Values({}), 12389, u"Empty string passed"},
  };
  for (const TCase& c : cases) {
    TADLExpression expression(&FSession, nullptr);
    // A valid parse comes first so that there is a tree to lose. Without it the IsEmpty check
    // below would hold even if the failing call left the old tree in place.
    expression.ParseForLocate(&FTable.Cursor, u"N", rtl::Variant(1), false, false);
    const EADLException error =
        RaisedBy([&] { expression.ParseForLocate(&FTable.Cursor, c.Names, c.KeyValues, false, false); });
    EXPECT_EQ(error.NativeError(), c.Code);
    // Just the beginning is compared, because the full message goes on after this text, for
    // example with the native error number.
    EXPECT_EQ(error.Message().substr(0, c.Message.size()), c.Message);
    EXPECT_TRUE(expression.IsEmpty());  // the old tree is gone
  }
}

TEST_F(LocateTest, PreparedLocateReadsTheParameters) {
  // The parse creates its variable nodes through this factory, so it has to be registered before
  // ParseForLocate is called with names alone.
  TADLScopedService<TADLSQLNodeFactory> factory(std::make_unique<TVariableFactory>());
  TADLSQLParams params;
  // One parameter for each of the two columns. The expression gets the address of the list, so the
  // list must stay alive as long as the expression uses it.
  params.AddCreated();
  params.AddCreated();
  TADLExpression expression(&FSession, &params);
  TADLWideStringList names;
  // A prepared Locate without column names is refused with a code of its own.
  EXPECT_EQ(CodeOf([&] { expression.ParseForLocate(&FTable.Cursor, names, false, false); }), 12390);
  names.Add(u"Name");
  names.Add(u"City");
  expression.ParseForLocate(&FTable.Cursor, names, false, false);
  TADLExprNode* root = expression.RootExprNode();
  ASSERT_EQ(root->Operator(), doAND);
  ASSERT_EQ(root->ChildrenCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(root->Child(i)->Operator(), doEQ);
    // The right side is a variable and not a constant. Its index is the position of the column,
    // which ties names[i] to parameter i.
    auto* variable = dynamic_cast<TFakeVariable*>(root->Child(i)->Child(1));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->Index, i);
  }
  EXPECT_EQ(PrintTree(root->Child(0)->Child(0)), "Name");
  EXPECT_FALSE(expression.TrueFalseNullLogic());

  FTable.Set(0, "Ann");
  FTable.Set(1, u"Жук");
  // The new key goes into the parameters and the tree is not parsed again. That is the point of
  // preparing: one tree, many keys.
  expression.SetLocateParams(Values({u"Ann", u"Жук"}));
  EXPECT_EQ(params.GetValue(0)->DataType(), bftChar);     // wide before: cast to 8-bit
  EXPECT_TRUE(params.GetValue(1)->IsWideStringDataType());  // does not fit the code page
  EXPECT_TRUE(Matches(expression));
  expression.SetLocateParams(Values({u"Bob", u"Жук"}));
  // Just the first value has changed, and the same tree now fails to match "Ann", so it does read
  // the parameters anew.
  EXPECT_FALSE(Matches(expression));
  // A parameter that held wide text keeps the width of what it gets.
  expression.SetLocateParams(Values({u"Ann", u"Rome"}));
  EXPECT_TRUE(params.GetValue(1)->IsWideStringDataType());

  // A single value counts as one key value, against the two parameters.
  const EADLException error = RaisedBy([&] { expression.SetLocateParams(rtl::Variant(u"Ann")); });
  EXPECT_EQ(error.NativeError(), 12392);
  EXPECT_EQ(error.Message(), u"Count of FieldNames (2) not equal counts of KeyValues (1) - Native error: 12392");
  // With the list detached there is nowhere to store the values, so the call fails although their
  // count is right.
  expression.SetLocalParams(nullptr);
  EXPECT_EQ(CodeOf([&] { expression.SetLocateParams(Values({u"Ann", u"Rome"})); }), 12391);
}

// ---- Foreign keys ----------------------------------------------------------------

// Parent P (ID integer, K string, primary key ID, K) and child C (PID
// integer, PK string) with a foreign key (PID, PK) referencing it.
class ForeignKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Primary key and foreign key columns correspond by position: ID with PID, K with PK. Changing
    // the order on one side would compare the wrong pairs.
    FPrimary.SetColumnCount(2);
    FPrimary.GetIndexColumn(0).SetFieldName(u"ID");
    FPrimary.GetIndexColumn(1).SetFieldName(u"K");
    // The child's field defs have ObjectIDs 11 and 12.
    FForeignKey.Columns = {{u"PID", 11}, {u"PK", 12}};
    // The action uses the same column pairs, so both directions are tested over one layout.
    FAction.Columns = FForeignKey.Columns;
  }

  // The check of the child's current record against the parent.
  std::string Check(TADLExpression& expression) {
    // The condition is on the parent's columns, with the child's current values as constants: a
    // child PID of 7 becomes ID = 7. It is then evaluated on a parent record.
    expression.PrepareForeignKeyCheck(&FParent.Cursor, &FChild.Cursor, FForeignKey, FPrimary);
    expression.CheckInvariants();
    return PrintTree(expression.RootExprNode());
  }
  std::string ActionFilter(TADLExpression& expression) {
    // The opposite direction: the condition is on the child's columns with the parent's values as
    // constants, so a parent ID of 7 becomes PID = 7 and finds the child rows that refer to that
    // parent.
    expression.PrepareForeignKeyActionFilter(&FChild.Cursor, &FParent.Cursor, FAction, FPrimary);
    expression.CheckInvariants();
    return PrintTree(expression.RootExprNode());
  }

  TFakeSession FSession;
  TTableCursor FParent{FSession, u"P", {{u"ID", aftInteger, 0}, {u"K", aftString, 10}}};
  TTableCursor FChild{FSession, u"C", {{u"PID", aftInteger, 0}, {u"PK", aftString, 10}}};
  TADLIndexDef FPrimary;
  TADLConstraintDefForeignKey FForeignKey;
  TADLConstraintDefForeignKeyAction FAction;
};

TEST_F(ForeignKeyTest, CheckComparesTheNonNullColumns) {
  TADLExpression expression(&FSession, nullptr);
  // The child's cursor is set to ignore case and the parent's is left as it was. The check takes
  // the setting over, so the child's 'x' matches the parent's 'X' below.
  FChild.Cursor.SetCaseInsensitive(true);
  // The caller has to test for the empty expression before evaluating, since GetResult raises when
  // there is no tree.
  EXPECT_EQ(Check(expression), "nil");  // every column NULL: nothing to check
  EXPECT_TRUE(expression.IsEmpty());

  FChild.Set(1, "x");
  EXPECT_EQ(Check(expression), "(= K 'x')");  // the last column alone
  FChild.Set(0, 7);
  // PID now has a value and is compared as well, in the order of the key columns and not in the
  // order the fields were set.
  EXPECT_EQ(Check(expression), "(AND (= ID 7) (= K 'x'))");
  EXPECT_FALSE(expression.TrueFalseNullLogic());
  EXPECT_TRUE(expression.CaseInsensitive());
  FParent.Set(0, 7);
  FParent.Set(1, "X");
  expression.AssignCursorBuffer(FParent.Buffer);
  EXPECT_TRUE(expression.GetResult());

  FChild.Set(1, rtl::Variant::Null());
  // The NULL column drops out, but the AND stays with a single child. Code that walks this tree
  // must accept both this shape and the bare comparison seen above.
  EXPECT_EQ(Check(expression), "(AND (= ID 7))");
  EXPECT_TRUE(expression.GetResult());
}

TEST_F(ForeignKeyTest, ActionFilterComparesNullsUnderMatchPartial) {
  // Set on the parent so that the checks below can show that its setting does not reach the filter
  // over the child.
  FParent.Cursor.SetCaseInsensitive(true);
  FParent.Set(0, 7);
  FChild.Set(0, 7);
  TADLExpression expression(&FSession, nullptr);
  // The parent's K is NULL. Under these two match types that column is left out, so a child row
  // with PID 7 matches whatever its PK holds.
  for (TADLConstraintForeignKeyMatchType matchType : {cfkmtDefault, cfkmtFull}) {
    FAction.SetMatchType(matchType);
    EXPECT_EQ(ActionFilter(expression), "(AND (= PID 7))");
    EXPECT_FALSE(expression.TrueFalseNullLogic());
    EXPECT_FALSE(expression.CaseInsensitive());
    expression.AssignCursorBuffer(FChild.Buffer);
    EXPECT_TRUE(expression.GetResult());
  }
  FAction.SetMatchType(cfkmtPartial);
  // Partial matching keeps the NULL column as a comparison and switches three-valued logic on.
  EXPECT_EQ(ActionFilter(expression), "(AND (= PID 7) (= PK NULL))");
  EXPECT_TRUE(expression.TrueFalseNullLogic());
  EXPECT_FALSE(expression.CaseInsensitive());
  // A comparison with NULL is unknown: no child row matches.
  expression.AssignCursorBuffer(FChild.Buffer);
  EXPECT_FALSE(expression.GetResult());
  FParent.Set(1, "x");
  // Once the parent's K has a value, partial matching compares both columns with real values and
  // no NULL is left in the filter.
  EXPECT_EQ(ActionFilter(expression), "(AND (= PID 7) (= PK 'x'))");
}

}  // namespace
}  // namespace adl::test
