/*
 * Covers the string list: sorted insertion, name and value pairs, conversion from and to text,
 * change events, assignment and files. The tests fill a list through Add, SetText or SetCommaText
 * and read it back as a vector through Lines. Sorting, duplicates and case rules are settings on
 * the list and change what later calls do, so the order of the steps within a test matters.
 */
#include "rtl/collections/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Copies the strings in index order, so a whole list can be compared at once.
std::vector<std::u16string> Lines(const rtl::TStrings& s) {
  std::vector<std::u16string> result;
  for (int i = 0; i < s.Count(); ++i) result.push_back(s.Strings(i));
  return result;
}

TEST(StringList, SortedListsFollowTheDuplicatesRule) {
  rtl::TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add(u"pear"), 0);
  // The result is the position after sorting: Apple goes before pear and takes index 0.
  EXPECT_EQ(list.Add(u"Apple"), 0);
  EXPECT_EQ(list.Add(u"banana"), 1);
  EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"Apple", u"banana", u"pear"}));
  // dupIgnore: an equal string (case aside) returns the one there.
  EXPECT_EQ(list.Add(u"BANANA"), 1);
  EXPECT_EQ(list.Count(), 3);
  list.SetDuplicates(rtl::dupError);
  EXPECT_THROW(list.Add(u"apple"), rtl::EStringListError);
  list.SetDuplicates(rtl::dupAccept);
  EXPECT_EQ(list.Add(u"APPLE"), 0) << "goes before the equal strings";
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf(u"apple"), 0);
  int index = -1;
  // When nothing matches, index receives the place where the string would go: after APPLE, Apple
  // and banana, which is 3.
  EXPECT_FALSE(list.Find(u"cherry", index));
  EXPECT_EQ(index, 3);
  // The order of a sorted list decides each position, so placing or replacing a string by index is
  // refused.
  EXPECT_THROW(list.Insert(0, u"x"), rtl::EStringListError);
  EXPECT_THROW(list.SetStrings(0, u"x"), rtl::EStringListError);
}

TEST(StringList, SortingAndCaseSensitivity) {
  rtl::TStringList list;
  list.SetText(u"b\r\nC\r\na\r\nB");
  EXPECT_EQ(list.IndexOf(u"c"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"c"), -1);
  list.SetSorted(true);
  // This is not code unit order, which would put B and C before a: letters are compared first, and
  // lower case precedes upper case on a tie.
  EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"a", u"b", u"B", u"C"}));
  list.SetCaseSensitive(false);
  EXPECT_EQ(list.IndexOf(u"c"), 3);
}

TEST(StringList, NamesAndValuesSplitAtTheFirstEquals) {
  rtl::TStringList list;
  list.SetText(u"key=a=b\nplain\nEmpty=");
  EXPECT_EQ(list.Names(0), u"key");
  EXPECT_EQ(list.ValueFromIndex(0), u"a=b");
  // A line without an equals sign has neither name nor value, though it still counts as a line.
  EXPECT_EQ(list.Names(1), u"");
  EXPECT_EQ(list.ValueFromIndex(1), u"");
  EXPECT_EQ(list.Values(u"KEY"), u"a=b");
  EXPECT_EQ(list.IndexOfName(u"empty"), 2);
  // An existing name is replaced in its place, a new one is appended, and an empty value deletes
  // the line: 3 lines grow to 4 and return to 3.
  list.SetValues(u"key", u"c");
  EXPECT_EQ(list.Strings(0), u"key=c");
  list.SetValues(u"new", u"1");
  EXPECT_EQ(list.Strings(3), u"new=1");
  list.SetValues(u"KEY", u"");
  EXPECT_EQ(list.IndexOfName(u"key"), -1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, TextSplitsAtEveryKindOfLineBreak) {
  rtl::TStringList list;
  list.SetText(u"a\r\n\r\nb\nc\rd");
  EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"a", u"", u"b", u"c", u"d"}));
  // Whatever break was read, CR LF is written, and after the last line too. That is why "x" with a
  // break at its end reads as one line, not two.
  EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\nc\r\nd\r\n");
  list.SetText(u"x\r\n");
  EXPECT_EQ(list.Count(), 1);
  list.SetText(u"");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
}

TEST(StringList, CommaText) {
  struct Case {
    std::vector<std::u16string> Lines;
    std::u16string Text;
  };
  // Blanks, commas and quotes force quoting, and inner quotes are doubled. A single empty line is
  // written as a pair of quotes, because empty text already stands for no lines.
  const Case cases[] = {
      {{u"a", u"b c", u"d\"e", u"", u"f,g"}, u"a,\"b c\",\"d\"\"e\",,\"f,g\""},
      {{u""}, u"\"\""},
      {{}, u""},
  };
  for (const Case& c : cases) {
    rtl::TStringList list;
    for (const std::u16string& line : c.Lines) list.Add(line);
    EXPECT_EQ(list.CommaText(), c.Text);
    rtl::TStringList back;
    back.SetCommaText(c.Text);
    EXPECT_EQ(Lines(back), c.Lines) << "round trip of " << rtl::WideToUtf8(c.Text);
  }
  // Blanks outside quotes separate too, and a trailing comma adds an empty line.
  rtl::TStringList list;
  list.SetCommaText(u"  one two, \"th\"\"ree\" ,");
  EXPECT_EQ(Lines(list), (std::vector<std::u16string>{u"one", u"two", u"th\"ree", u""}));
  // The text ends at U+0000, also inside an item or quotes.
  using namespace std::string_literals;
  // The s suffix keeps the characters after the embedded zero; a plain literal would be cut there
  // before it reached the list.
  const Case ended[] = {
      {{u"a", u"b"}, u"a,b\0c,d"s},
      {{u"a", u"b"}, u"a,\"b\0\",c"s},
      {{}, u"\0a"s},
  };
  for (const Case& c : ended) {
    list.SetCommaText(c.Text);
    EXPECT_EQ(Lines(list), c.Lines);
  }
}

TEST(StringList, ChangeEventsWaitForTheEndOfAnUpdate) {
  rtl::TStringList list;
  int changing = 0;
  int changed = 0;
  list.OnChanging = [&](rtl::TPersistent* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](rtl::TPersistent*) { ++changed; };
  list.Add(u"a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  list.BeginUpdate();
  list.Add(u"b");
  list.BeginUpdate();
  // The inner EndUpdate only lowers the nesting, so adding b and deleting a are reported as one
  // change when the outer update ends.
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  EXPECT_THROW(list.Delete(5), rtl::EStringListError);
}

TEST(StringList, AssignCopiesStringListsAndRefusesOthers) {
  rtl::TStringList source;
  source.SetText(u"x\ny");
  rtl::TStringList target;
  target.Add(u"old");
  // Assign replaces the contents, so "old" must be gone.
  target.Assign(source);
  EXPECT_EQ(Lines(target), Lines(source));
  rtl::TPersistent unrelated;
  try {
    target.Assign(unrelated);
    FAIL();
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TPersistent to a TStringList");
  }
}

TEST(StringList, FilesKeepTheirEncoding) {
  TempDir dir;
  rtl::TStringList list;
  list.SetText(u"\u00e4\u20ac\nzwei");
  list.SaveToFile(dir.File("a.txt"), rtl::teUtf16BE);
  rtl::TStringList back;
  // Loading detects the encoding and remembers it, and the later save without an encoding argument
  // uses it again.
  back.LoadFromFile(dir.File("a.txt"));
  EXPECT_EQ(back.Encoding(), rtl::teUtf16BE);
  EXPECT_EQ(Lines(back), Lines(list));
  back.Add(u"drei");
  back.SaveToFile(dir.File("a.txt"));
  EXPECT_EQ(rtl::ReadTextFile(dir.File("a.txt")).Encoding, rtl::teUtf16BE);
}

}  // namespace
