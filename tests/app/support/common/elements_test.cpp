/*
 * Runs the counting and the extracting function over one table of texts, so that both must agree
 * on what a field is. A second test covers the index below the first valid one.
 */
#include "app/support/common/elements.h"

#include <gtest/gtest.h>

#include <vector>

#include "rtl/text/code_page.h"
#include "support/scripted_dialogs.h"

namespace {

using app::support::cf_CountElements;
using app::support::cf_GetElement;

TEST(Elements, FieldsAreCountedAndTakenFromOne) {
  const struct {
    std::u16string Text;
    std::u16string Separator;
    int Count;
    std::vector<std::u16string> Fields;  // indexes 1, 2, ... and one beyond
  } kCases[] = {
      {u"2.3.1", u".", 3, {u"2", u"3", u"1", u""}},
      {u"2.3", u".", 2, {u"2", u"3", u""}},
      {u"2.3.", u".", 3, {u"2", u"3", u"", u""}},
      {u"release", u".", 1, {u"release", u""}},
      {u"a::b::::c", u"::", 4, {u"a", u"b", u"", u"c", u""}},
      {u"a...b", u"..", 2, {u"a", u".b", u""}},  // occurrences do not overlap
      {u"a.b", u"", 1, {u"a.b", u""}},
      {u" \t ", u".", 0, {u""}},
      {u"", u".", 0, {u""}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(cf_CountElements(c.Text, c.Separator), c.Count) << rtl::WideToUtf8(c.Text);
    // Fields holds Count + 1 entries, so the last round asks for a field past the end, which must
    // come back empty.
    for (std::size_t i = 0; i < c.Fields.size(); ++i)
      EXPECT_EQ(cf_GetElement(c.Text, c.Separator, uint16_t(i + 1)), c.Fields[i]) << rtl::WideToUtf8(c.Text) << " " << i + 1;
  }
}

TEST(Elements, IndexZeroIsRefusedWithABox) {
  // Set up before the call, so that the box the call raises lands in Boxes.
  ui::test::ScriptedDialogs dialogs;
  EXPECT_EQ(cf_GetElement(u"2.3.1", u".", 0), u"error");
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, ui::mtInformation);
  EXPECT_EQ(dialogs.Boxes[0].Text, u"Elemente zählen bei 1 beginnen!");
}

}  // namespace
