// Text fields read from a table component's records: the text where the
// record buffer holds it, equal to what the field wrote, in every state a
// grid or an event handler reads it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/base/variant.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "table_fixture.h"

namespace adl {
namespace {

using TextFieldReadTest = test::TableTest;

constexpr int32_t TextFieldSize = 8;

struct TTextCase {
  std::u16string Written;
  std::u16string Read;  // cut to TextFieldSize units; empty is stored as NULL
};

// Wide and fixed wide columns of TextFieldSize units.
const std::vector<TTextCase>& WideTextCases() {
  static const std::vector<TTextCase> cases = {
      {u"", u""},
      {u"a", u"a"},
      {u"abcdefgh", u"abcdefgh"},                // every unit of the field
      {u"abcdefghij", u"abcdefgh"},              // cut
      {u"\U0001F600 x", u"\U0001F600 x"},        // a surrogate pair
      {u"abcdefg\U0001F600", u"abcdefg\xD83D"},  // cut inside the pair, as units
      {u"\u03A9\u043C\u0438\u0440\u6F22\u5B57", u"\u03A9\u043C\u0438\u0440\u6F22\u5B57"},
  };
  return cases;
}

// The ANSI column holds what the code page maps; the rest reads as '?'.
const std::vector<TTextCase>& AnsiTextCases() {
  static const std::vector<TTextCase> cases = {
      {u"", u""},
      {u"\u00E4", u"\u00E4"},
      {u"\u00C4bcdefgh", u"\u00C4bcdefgh"},
      {u"abcdefghij", u"abcdefgh"},
      {u"\u03A9\u20AC", u"?\u20AC"},
  };
  return cases;
}

void ExpectReadText(rtl::TField& field, const std::u16string& expected, const char* where) {
  EXPECT_EQ(field.AsString(), expected) << where << " " << rtl::WideToUtf8(field.FieldName());
  EXPECT_EQ(field.IsNull(), expected.empty()) << where;
  const rtl::Variant value = field.Value();
  if (expected.empty())
    EXPECT_TRUE(value.IsNull()) << where;
  else
    EXPECT_EQ(value.AsString(rtl::FormatSettings::English()), expected) << where;
}

// Each value read back in the insert buffer, after Post, and after the table
// is read again; each column next to the others' values.
TEST_F(TextFieldReadTest, TextsReadBackAsWritten) {
  auto table = test::NewMemoryTable({{u"Id", rtl::ftInteger},
                                     {u"Wide", rtl::ftWideString, TextFieldSize},
                                     {u"Fixed", rtl::ftFixedWideChar, TextFieldSize},
                                     {u"Ansi", rtl::ftString, TextFieldSize}});
  table->Open();
  const std::size_t rows = std::max(WideTextCases().size(), AnsiTextCases().size());
  auto wideCase = [&](std::size_t i) { return WideTextCases()[i % WideTextCases().size()]; };
  auto ansiCase = [&](std::size_t i) { return AnsiTextCases()[i % AnsiTextCases().size()]; };
  auto expectRow = [&](std::size_t i, const char* where) {
    ExpectReadText(*table->FieldByName(u"Wide"), wideCase(i).Read, where);
    ExpectReadText(*table->FieldByName(u"Fixed"), wideCase(rows - 1 - i).Read, where);
    ExpectReadText(*table->FieldByName(u"Ansi"), ansiCase(i).Read, where);
  };
  for (std::size_t i = 0; i < rows; ++i) {
    table->Append();
    table->FieldByName(u"Id")->SetAsInteger(static_cast<int32_t>(i));
    table->FieldByName(u"Wide")->SetAsString(wideCase(i).Written);
    table->FieldByName(u"Fixed")->SetAsString(wideCase(rows - 1 - i).Written);
    table->FieldByName(u"Ansi")->SetAsString(ansiCase(i).Written);
    expectRow(i, "inserting");
    table->Post();
    expectRow(i, "posted");
  }
  table->Close();
  table->Open();
  std::size_t i = 0;
  for (table->First(); !table->Eof(); table->Next(), ++i) expectRow(i, "read again");
  EXPECT_EQ(i, rows);
}

// An OnValidate handler reads the value being set, not the record's.
TEST_F(TextFieldReadTest, HandlersReadTheValueBeingSet) {
  auto table = test::NewMemoryTable({{u"Id", rtl::ftInteger}, {u"Wide", rtl::ftWideString, TextFieldSize}});
  table->Open();
  table->AppendRecord({1, u"before"});
  rtl::TField* wide = table->FieldByName(u"Wide");
  std::vector<std::u16string> seen;
  wide->OnValidate = [&](rtl::TField* field) { seen.push_back(field->AsString()); };
  table->Edit();
  wide->SetAsString(u"\U0001F600after");
  table->Post();
  EXPECT_EQ(seen, std::vector<std::u16string>{u"\U0001F600after"});
  EXPECT_EQ(wide->AsString(), u"\U0001F600after");
}

}  // namespace
}  // namespace adl
