// A disk table's filtered count against the tree: the filters the compiled
// program is compared with the tree on, given to a cursor of a disk table
// holding the evaluators' rows, with and without their text columns. The
// count's pass over the row pages judges each row where it is stored once
// the program is compiled (fixed-size columns read at their offsets in the
// stored row, where a text column keeps only a reference), and must give the
// count the tree gives over the same rows, or raise as the tree first
// raises, in both NULL logics, after each parameter changes its type, and
// again in a second pass.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/collections/pointer_list.h"
#include "engine/expr/expression/expression.h"
#include "rtl/text/code_page.h"
#include "support/filter_cases.h"
#include "support/filter_evaluators.h"
#include "support/temp_dir.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::TFilterEvaluators;
using test::TFilterOptions;

// Copies of the evaluators' rows, enough for several row pages.
constexpr int32_t RowCopies = 60;

// A cursor whose filter expression the test parses itself, with the NULL
// logic and parameters of the evaluators.
class TStoredRowFilterCursor final : public TADLLocalCursor {
public:
  using TADLCursor::SetFilterExpression;
};

// With the parameter set the table keeps the evaluators' text columns, whose
// values lie outside the stored row; without, it has their other columns
// alone, so that the stored row is the record buffer's start.
class StoredRowFilterTest : public test::LocalCursorFixture, public ::testing::WithParamInterface<bool> {
protected:
  static bool IsText(const TFilterEvaluators::TColumn& column) { return IsVarcharAdvancedFieldType(column.Type); }

  void SetUp() override {
    Session.SetDatabaseFileNameUnicode(Dir.File("filters.adb"));
    Session.Options().MaxSessionCount = 16;
    Session.Options().PageSize = 4096;
    Session.Options().ExtentPageCount = 8;
    Session.CreateDatabase();
    Session.SetConnected(true);
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(TFilterEvaluators::Columns)); ++i) {
      const TFilterEvaluators::TColumn& column = TFilterEvaluators::Columns[i];
      if (IsText(column) && !GetParam()) continue;
      test::AddField(fields, column.Name, column.Type, column.Size);
      kept.push_back(i);
    }
    auto cursor = std::make_unique<TStoredRowFilterCursor>();
    cursor->SetSession(&Session);
    cursor->SetTableName(u"T");
    Table = cursor.get();
    Cursors.push_back({std::move(cursor), nullptr});
    Table->CreateTable(&fields, &indexes, &constraints);
    Open(*Table);
    TADLCursor& source = Evaluators.Cursor();
    uint8_t* record = Table->CurrentRecordBuffer();
    TADLVariant value;
    for (int32_t copy = 0; copy < RowCopies; ++copy)
      for (uint8_t* row : Evaluators.Rows()) {
        source.SetCurrentRecordBuffer(row);
        Table->InternalInitRecord(record, true);
        for (int32_t field = 0; field < static_cast<int32_t>(kept.size()); ++field) {
          source.GetFieldValue(value, kept[static_cast<std::size_t>(field)], true, true);
          Table->SetFieldValue(value, field, true, record);
        }
        Table->InternalInsert();
        Table->InternalPost(true);
        ASSERT_EQ(Table->ErrorCode(), 0);
      }
  }

  // "count n", or what counting first raises.
  template <typename Count>
  static std::string CountOutcome(Count count) {
    std::string counted;
    const std::string outcome = TFilterEvaluators::Outcome([&] {
      counted = "count " + std::to_string(count());
      return true;
    });
    return outcome == "true" ? counted : outcome;
  }

  // The tree's count over the copies of the rows.
  std::string TreeOutcome(TADLExpression& tree) {
    return CountOutcome([&] {
      int64_t count = 0;
      for (int32_t copy = 0; copy < RowCopies; ++copy)
        for (uint8_t* row : Evaluators.Rows()) {
          tree.AssignCursorBuffer(row);
          count += tree.RootExprNode()->GetBooleanValue() ? 1 : 0;
        }
      return count;
    });
  }

  // The table's filtered count, its bitmap filled anew.
  std::string TableOutcome() {
    Table->DisableRecordBitmap();
    return CountOutcome([&] { return Table->GetRecordCount(); });
  }

  // An empty text when the table's counts agree with the tree's for filter
  // in every round of parameter types, else where they differ.
  std::string Mismatch(std::u16string_view filter, const TFilterOptions& options) {
    TADLExpression tree(&Evaluators.Session(), nullptr);
    auto filtered = std::make_unique<TADLExpression>(&Evaluators.Session(), nullptr);
    if (!Evaluators.Parse(tree, filter, options) || !Evaluators.Parse(*filtered, filter, options, Table)) return {};
    ++Parsed;
    TADLList treeParams(0, 16, 1024);
    TADLList tableParams(0, 16, 1024);
    tree.ExtractAllParameterNodes(treeParams);
    filtered->ExtractAllParameterNodes(tableParams);
    Table->SetFilterExpression(std::move(filtered));
    const int32_t rounds = treeParams.Count() > 0 ? 5 : 1;
    std::string mismatch;
    for (int32_t round = 0; round < rounds && mismatch.empty(); ++round) {
      if (round > 0) {
        TFilterEvaluators::ChangeParameters(treeParams, round);
        TFilterEvaluators::ChangeParameters(tableParams, round);
      }
      const std::string expected = TreeOutcome(tree);
      for (int32_t pass = 0; pass < 2 && mismatch.empty(); ++pass) {
        const std::string actual = TableOutcome();
        if (actual != expected)
          mismatch = "round " + std::to_string(round) + ", pass " + std::to_string(pass) + ": tree " + expected +
                     ", table " + actual;
      }
    }
    Table->SetFilterExpression(nullptr);
    Table->DisableRecordBitmap();
    return mismatch;
  }

  TempDir Dir;
  TFilterEvaluators Evaluators;
  TStoredRowFilterCursor* Table = nullptr;
  int32_t Parsed = 0;
};

TEST_P(StoredRowFilterTest, FocusedCasesCountAsTheTree) {
  int32_t count = 0;
  for (const char16_t* filter : test::FocusedFilters())
    for (const bool trueFalseNullLogic : {false, true}) {
      ++count;
      const TFilterOptions options{.TrueFalseNullLogic = trueFalseNullLogic};
      EXPECT_EQ(Mismatch(filter, options), "") << rtl::WideToAnsi(filter) << " 3VL " << trueFalseNullLogic;
    }
  // Without the text columns a filter that names one does not parse.
  if (GetParam())
    EXPECT_EQ(Parsed, count);
  else
    EXPECT_GT(Parsed, count / 2);
  Table->CheckInvariants();
}

TEST_P(StoredRowFilterTest, RandomFiltersCountAsTheTree) {
  test::TRandomFilter random(1847);
  for (int i = 0; i < 300; ++i) {
    const std::string filter = random.Condition(3);
    const TFilterOptions options{.TrueFalseNullLogic = i % 2 == 0, .CaseInsensitive = i % 3 == 0};
    ASSERT_EQ(Mismatch(rtl::AnsiToWide(filter), options), "") << filter << " (3VL " << options.TrueFalseNullLogic
                                                              << ", ci " << options.CaseInsensitive << ")";
  }
  EXPECT_GT(Parsed, GetParam() ? 200 : 40);
}

INSTANTIATE_TEST_SUITE_P(TextColumns, StoredRowFilterTest, ::testing::Bool());

}  // namespace
}  // namespace adl
