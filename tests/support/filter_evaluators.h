// The two ways a filter is evaluated, side by side: the tree the parser
// builds (each node's GetBooleanValue, the reference) and the compiled
// program behind TADLExpression::GetResult. A table of every kind of column
// with rows of NULLs, mixed case, text outside the ANSI code page and
// integer extremes; each filter is parsed twice and run over every row in
// both NULL logics as asked, then again after each parameter took a value of
// another type. Mismatch names the first row whose outcome (the truth value,
// or the error class and text) differs.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/lexer/lexer.h"
#include "rtl/text/code_page.h"
#include "support/fake_cursor.h"

namespace adl::test {

struct TFilterOptions {
  bool TrueFalseNullLogic = true;
  bool CaseInsensitive = false;
  bool PartialKey = false;
};

class TFilterEvaluators {
public:
  // Columns in this order.
  enum { N, I, L, D, B, S, T, W, U, V };
  struct TColumn {
    const char16_t* Name;
    TADLAdvancedFieldType Type;
    int32_t Size;
  };
  static constexpr TColumn Columns[] = {
      {u"N", aftInteger, 0}, {u"I", aftSmallint, 0}, {u"L", aftLargeint, 0},   {u"D", aftDouble, 0},
      {u"B", aftBoolean, 0}, {u"S", aftString, 8},   {u"T", aftString, 8},     {u"W", aftWideString, 8},
      {u"U", aftWideString, 8}, {u"V", aftInteger, 0}};

  TFilterEvaluators() {
    auto table = std::make_unique<TFakeTable>();
    for (const TColumn& column : Columns) {
      TADLFieldDef* field = table->Fields.AddCreated();
      field->SetName(column.Name);
      field->SetFieldDefDataType(column.Type, column.Size);
    }
    FSession.Tables[u"T"] = std::move(table);
    FCursor.SetTableName(u"T");
    FCursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    AddRows();
    TADLSQLParam* p = FParams.AddCreated();
    p->SetName(u"P");
    p->SetAsInteger(2);
    TADLSQLParam* q = FParams.AddCreated();
    q->SetName(u"Q");
    q->SetAsString("ab");
  }
  ~TFilterEvaluators() {
    for (uint8_t*& row : FRows) FCursor.FreeRecordBuffer(row);
  }
  TFilterEvaluators(const TFilterEvaluators&) = delete;
  TFilterEvaluators& operator=(const TFilterEvaluators&) = delete;

  TFakeCursor& Cursor() { return FCursor; }
  TFakeSession& Session() { return FSession; }
  const std::vector<uint8_t*>& Rows() const { return FRows; }

  // Parses filter over the table (or another cursor of its columns) with
  // the options (parameters :P and :Q known); false when it does not parse.
  bool Parse(TADLExpression& expression, std::u16string_view filter, const TFilterOptions& options,
             TADLCursor* cursor = nullptr) {
    expression.SetCursor(cursor != nullptr ? cursor : &FCursor);
    expression.SetTrueFalseNullLogic(options.TrueFalseNullLogic);
    expression.SetCaseInsensitive(options.CaseInsensitive);
    expression.SetPartialKey(options.PartialKey);
    try {
      TADLLexer lexer(filter, &FParams);
      if (!lexer.GetNextCommand()) return false;
      expression.ParseForBooleanExpression(lexer);
    } catch (const rtl::Exception&) {
      return false;
    }
    return !expression.IsEmpty();
  }

  // An empty text when both evaluators agree on every row and after every
  // change of the parameters' types; else what differed, and where. Texts
  // that do not parse agree.
  std::string Mismatch(std::u16string_view filter, const TFilterOptions& options) {
    TADLExpression tree(&FSession, nullptr);
    TADLExpression compiled(&FSession, nullptr);
    if (!Parse(tree, filter, options) || !Parse(compiled, filter, options)) return {};
    ++FParsed;
    TADLList treeParams(0, 16, 1024);
    TADLList compiledParams(0, 16, 1024);
    tree.ExtractAllParameterNodes(treeParams);
    compiled.ExtractAllParameterNodes(compiledParams);
    const int32_t rounds = treeParams.Count() > 0 ? 5 : 1;
    for (int32_t round = 0; round < rounds; ++round) {
      if (round > 0) {
        ChangeParameters(treeParams, round);
        ChangeParameters(compiledParams, round);
      }
      for (std::size_t row = 0; row < FRows.size(); ++row) {
        tree.AssignCursorBuffer(FRows[row]);
        const std::string expected = Outcome([&] { return tree.RootExprNode()->GetBooleanValue(); });
        compiled.AssignCursorBuffer(FRows[row]);
        const std::string actual = Outcome([&] { return compiled.GetResult(); });
        ++FOutcomes[actual == "true" ? 0 : actual == "false" ? 1 : 2];
        if (actual != expected)
          return "round " + std::to_string(round) + ", row " + std::to_string(row) + ": tree " + expected +
                 ", compiled " + actual;
      }
    }
    return {};
  }

  // Filters that parsed, and rows that were true, false, and raised.
  int32_t Parsed() const { return FParsed; }
  int32_t Outcomes(int32_t kind) const { return FOutcomes[kind]; }

  template <typename Evaluate>
  static std::string Outcome(Evaluate evaluate) {
    try {
      return evaluate() ? "true" : "false";
    } catch (const rtl::Exception& e) {
      return std::string("raised ") + typeid(e).name() + " " + e.what();
    } catch (const std::exception& e) {
      return std::string("failed ") + typeid(e).name() + " " + e.what();
    }
  }

  // Every parameter of the tree takes a value of the round's type (1 to 4).
  static void ChangeParameters(TADLList& parameters, int32_t round) {
    for (int32_t i = 0; i < parameters.Count(); ++i) {
      TADLVariant& value = static_cast<TADLExprNode*>(parameters.GetItem(i))->Value();
      value.Clear(bftUnknown);
      switch (round % 5) {
        case 1: value.SetAsSmallint(3); break;
        case 2: value.SetAsWideString(u"A\u0416"); break;
        case 3: value.SetAsString("AB"); break;
        default: value.SetAsDouble(-1.5); break;
      }
    }
  }

private:
  void AddRows() {
    struct TRow {
      int64_t N, I, L;
      double D;
      int B;  // -1 NULL
      const char* S;
      const char* T;
      const char16_t* W;
      const char16_t* U;
      int64_t V;
    };
    constexpr int64_t Null = std::numeric_limits<int64_t>::min();
    const TRow rows[] = {
        {5, 2, 3, 1.5, 1, "xab", "ab", u"ab", u"AB", 5},
        {Null, Null, Null, -0.0, -1, nullptr, nullptr, nullptr, nullptr, Null},
        {0, -1, -2, 0.0, 0, "AB", "ab", u"a\u0416b", u"A\u0416", 0},
        {2147483647, 32767, 9223372036854775807, 1e300, 1, "ab%", "a_b", u"x", u"X", -2147483647 - 1},
        {-3, 1, 4611686018427387904, -2.5, 0, "\xC4" "b", "\xE4" "B", u"\u00C4b", u"\u00E4B", 11},
        {10, 10, 10, 10.0, -1, "abc", "", u"", u"abc", Null},
        {1, Null, 1, 2.0, 1, "x", "X", u"\u0416", u"\u0436", 1},
    };
    for (const TRow& r : rows) {
      uint8_t* row = FCursor.AllocateRecordBuffer();
      FCursor.InternalInitRecord(row, false);
      FRows.push_back(row);
      TADLVariant v;
      const auto set = [&](int32_t field, const std::function<void()>& assign, bool isNull) {
        v.Clear(bftUnknown);
        if (!isNull) assign();
        FCursor.SetFieldValue(v, field, true, row);
      };
      set(N, [&] { v.SetAsInteger(static_cast<int32_t>(r.N)); }, r.N == Null);
      set(I, [&] { v.SetAsSmallint(static_cast<int16_t>(r.I)); }, r.I == Null);
      set(L, [&] { v.SetAsInt64(r.L); }, r.L == Null);
      set(D, [&] { v.SetAsDouble(r.D); }, false);
      set(B, [&] { v.SetAsBoolean(r.B == 1); }, r.B < 0);
      set(S, [&] { v.SetAsString(r.S); }, r.S == nullptr);
      set(T, [&] { v.SetAsString(r.T); }, r.T == nullptr);
      set(W, [&] { v.SetAsWideString(r.W); }, r.W == nullptr);
      set(U, [&] { v.SetAsWideString(r.U); }, r.U == nullptr);
      set(V, [&] { v.SetAsInteger(static_cast<int32_t>(r.V)); }, r.V == Null);
    }
  }

  TFakeSession FSession;
  TFakeCursor FCursor{&FSession};
  TADLSQLParams FParams;
  std::vector<uint8_t*> FRows;
  int32_t FParsed = 0;
  int32_t FOutcomes[3] = {};
};

}  // namespace adl::test
